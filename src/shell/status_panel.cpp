#include "shell/status_panel.h"
