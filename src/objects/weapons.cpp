#include "objects/items.h"
