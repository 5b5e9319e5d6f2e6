#include <FL/Fl.H>

#include "setup/setup_dialog.h"
#include "setup/setup_settings.h"

// Setup edits the game's settings file in one dialog; closing the dialog ends the program.
int main() {
    ch::SetupDialog dialog(ch::runningProgramFolder());
    dialog.showCentred();
    Fl::run();
    return 0;
}
