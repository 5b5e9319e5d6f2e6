#pragma once

#include <FL/Fl_Double_Window.H>

#include <array>
#include <string>

#include "setup/setup_settings.h"

class Fl_Check_Button;
class Fl_Round_Button;
class Fl_Slider;
class Fl_Widget;

namespace ch {

// The Setup dialog: video mode, mouse speed, "Sound off" and the extras, read from the settings file when
// it is made and written back by "Ok". Its widgets are children of the window, which owns and deletes them.
class SetupDialog : public Fl_Double_Window {
  public:
    // Remembers the program folder and loads the settings from the file beside the program.
    explicit SetupDialog(std::string programFolder);

    // Shows the dialog centred on the screen and, where a window manager listens, above other windows.
    void showCentred();

    SetupValues values() const;
    void setValues(const SetupValues& values);

  private:
    static void okPressed(Fl_Widget*, void* dialog);
    static void closeRequested(Fl_Widget*, void* dialog);
    void save();
    void keepAbove();

    std::string programFolder_;
    int32_t typeMixing_ = 16;
    std::array<Fl_Round_Button*, kSetupVideoModeCount> videoModes_{};
    Fl_Slider* mouseSpeed_ = nullptr;
    Fl_Check_Button* highQuality_ = nullptr;
    Fl_Check_Button* soundOff_ = nullptr;
    Fl_Check_Button* windowed_ = nullptr;
    Fl_Check_Button* smoothView_ = nullptr;
    Fl_Check_Button* panelIcons_ = nullptr;
    Fl_Check_Button* hurtCue_ = nullptr;
};

}  // namespace ch
