#include "setup/setup_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdio>
#include <utility>

#include "base/messages.h"

namespace ch {

namespace {

constexpr int kWidth = 364;
// The settings of the game as specified, then the "Extras" group below them.
constexpr int kExtrasTop = 196;
constexpr int kExtrasHeight = 66;
constexpr int kHeight = 251 + kExtrasHeight + 4;
constexpr int kBottomPanelHeight = 49;
constexpr Fl_Fontsize kFontSize = 13;

constexpr std::array<const char*, kSetupVideoModeCount> kVideoModeNames = {
    "320x200 ", "320x240 ", "640x400", "640x480 ", "800x600 ", "1024x768"};

// A group that lets Enter pass. A plain group turns an unused Enter into a move to the next control
// (and it sees Enter before the window does when the mouse is over it), but here Enter means "Ok".
class Panel : public Fl_Group {
  public:
    Panel(int x, int y, int w, int h, const char* label = nullptr) : Fl_Group(x, y, w, h, label) {}

  protected:
    int handle(int event) override {
        if (event == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            for (int i = children(); i-- > 0;) {
                if (child(i)->takesevents() && child(i)->handle(FL_SHORTCUT)) {
                    return 1;
                }
            }
            return 0;
        }
        return Fl_Group::handle(event);
    }
};

// A group box in the Windows manner: an engraved frame whose caption sits on its top line.
class CaptionFrame : public Panel {
  public:
    CaptionFrame(int x, int y, int w, int h, const char* caption) : Panel(x, y, w, h, caption) {
        // Inside-aligned, so the parent does not draw the caption a second time outside the frame.
        align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
        labelsize(kFontSize);
    }

  protected:
    void draw() override {
        if (damage() & ~FL_DAMAGE_CHILD) {
            fl_font(labelfont(), labelsize());
            const int captionHeight = fl_height();
            const int frameTop = y() + captionHeight / 2;
            fl_rectf(x(), y(), w(), h(), parent()->color());
            fl_draw_box(FL_ENGRAVED_FRAME, x(), frameTop, w(), h() - (frameTop - y()), color());
            const int captionWidth = static_cast<int>(fl_width(label()));
            fl_rectf(x() + 8, y(), captionWidth, captionHeight, parent()->color());
            fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
            fl_draw(label(), x() + 8, y() + fl_height() - fl_descent());
        }
        draw_children();
    }
};

// A horizontal track bar: a groove, a thumb pointing down at a row of tick marks, one per step.
class TrackBar : public Fl_Slider {
  public:
    TrackBar(int x, int y, int w, int h) : Fl_Slider(x, y, w, h) {
        type(FL_HOR_SLIDER);
        box(FL_FLAT_BOX);
        // The thumb width follows from the bar height alone (half of it, plus one).
        slider_size(0.0);
    }

  protected:
    static constexpr int kInset = 8;         // room at each end of the groove, as a track bar leaves
    static constexpr int kTop = 4;           // space above the thumb
    static constexpr int kThumbLength = 20;  // the thumb's height across the bar
    static constexpr int kThumbWidth = kThumbLength / 2 + 1;
    static constexpr int kTickLength = 4;

    int trackX() const { return x() + kInset; }
    int trackW() const { return w() - 2 * kInset; }

    int handle(int event) override {
        // A click gives the bar the keyboard, so the arrow keys move the thumb from there.
        if (event == FL_PUSH && Fl::visible_focus()) {
            Fl::focus(this);
            redraw();
        }
        // The same rectangle as drawn, so the thumb moves under the mouse the way it is shown.
        return Fl_Slider::handle(event, trackX(), y() + kTop, trackW(), kThumbLength);
    }

    void draw() override {
        const int range = static_cast<int>(maximum() - minimum());
        const double fraction = range == 0 ? 0.0 : (value() - minimum()) / (maximum() - minimum());
        const int travel = trackW() - kThumbWidth;
        const int thumbX = trackX() + static_cast<int>(fraction * travel + 0.5);
        const int thumbY = y() + kTop;
        const int pointY = thumbY + kThumbLength - kThumbWidth / 2;

        fl_rectf(x(), y(), w(), h(), color());
        fl_draw_box(FL_THIN_DOWN_BOX, trackX(), thumbY + kThumbLength / 2 - 4, trackW(), 4, FL_WHITE);

        // The thumb: a raised block whose lower end is a point.
        const Fl_Color face = active_r() ? color() : fl_inactive(color());
        fl_color(face);
        fl_polygon(thumbX, thumbY, thumbX + kThumbWidth - 1, thumbY, thumbX + kThumbWidth - 1, pointY,
                   thumbX + kThumbWidth / 2, thumbY + kThumbLength - 1);
        fl_polygon(thumbX, thumbY, thumbX + kThumbWidth / 2, thumbY + kThumbLength - 1, thumbX, pointY);
        fl_color(FL_WHITE);
        fl_line(thumbX, pointY, thumbX, thumbY, thumbX + kThumbWidth - 2, thumbY);
        fl_color(FL_DARK3);
        fl_line(thumbX + kThumbWidth - 1, thumbY, thumbX + kThumbWidth - 1, pointY, thumbX + kThumbWidth / 2,
                thumbY + kThumbLength - 1);
        fl_color(FL_WHITE);
        fl_line(thumbX, pointY, thumbX + kThumbWidth / 2, thumbY + kThumbLength - 1);

        // One tick per step below the thumb; the two ends are a little longer, as usual.
        fl_color(FL_FOREGROUND_COLOR);
        const int tickY = thumbY + kThumbLength + 2;
        for (int step = 0; step <= range; ++step) {
            const int tickX = trackX() + kThumbWidth / 2 + (range == 0 ? 0 : step * travel / range);
            const int length = (step == 0 || step == range) ? kTickLength + 2 : kTickLength;
            fl_yxline(tickX, tickY, tickY + length - 1);
        }
        if (Fl::focus() == this) {
            draw_focus(FL_FLAT_BOX, x(), y(), w(), h());
        }
    }
};

template <typename Widget>
Widget* withFont(Widget* widget) {
    widget->labelfont(FL_HELVETICA);
    widget->labelsize(kFontSize);
    return widget;
}

}  // namespace

SetupDialog::SetupDialog(std::string programFolder)
    : Fl_Double_Window(kWidth, kHeight, "Cinderhold Setup"), programFolder_(std::move(programFolder)) {
    xclass("Ch Setup");
    iconlabel("Ch Setup");
    size_range(kWidth, kHeight, kWidth, kHeight);
    callback(closeRequested, this);

    const int upperHeight = kHeight - kBottomPanelHeight;
    Panel* upper = new Panel(0, 0, kWidth, upperHeight);
    upper->box(FL_THIN_UP_BOX);
    {
        // The video modes stand in three columns, filled top to bottom.
        CaptionFrame* video = new CaptionFrame(9, 5, 344, 72, " Video mode ");
        constexpr int kColumns = 3;
        constexpr int kRows = (kSetupVideoModeCount + kColumns - 1) / kColumns;
        const int topMargin = 16;
        const int itemWidth = (344 - 10) / kColumns;
        const int itemHeight = (72 - topMargin - 5) / kRows;
        for (int i = 0; i < kSetupVideoModeCount; ++i) {
            const int column = i / kRows;
            const int row = i % kRows;
            Fl_Round_Button* item =
                new Fl_Round_Button(9 + 8 + column * itemWidth, 5 + topMargin + row * itemHeight, itemWidth,
                                    itemHeight, kVideoModeNames[i]);
            item->type(FL_RADIO_BUTTON);
            withFont(item);
            videoModes_[i] = item;
        }
        video->end();

        CaptionFrame* speed = new CaptionFrame(9, 84, 344, 72, " Mouse Speed ");
        withFont(new Fl_Box(9 + 8, 84 + 24 + 4, 38, 20, "Low"))->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        TrackBar* bar = new TrackBar(9 + 48, 84 + 24, 233, 37);
        bar->bounds(0, kSetupMouseSpeedMax);
        bar->step(1);
        mouseSpeed_ = bar;
        withFont(new Fl_Box(9 + 48 + 233 + 4, 84 + 24 + 4, 40, 20, "High"))
            ->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        speed->end();

        // Kept for the "Quality" key it normalises; nobody may change it.
        highQuality_ = withFont(new Fl_Check_Button(16, 172, 97, 17, "High quality"));
        highQuality_->hide();
        highQuality_->deactivate();
        soundOff_ = withFont(new Fl_Check_Button(240, 172, 97, 17, "Sound off"));

        // Comforts beside the game as specified, each off until ticked here.
        CaptionFrame* extras = new CaptionFrame(9, kExtrasTop, 344, kExtrasHeight, " Extras ");
        // Two columns, filled top to bottom.
        windowed_ = withFont(new Fl_Check_Button(17, kExtrasTop + 20, 160, 17, "Play in a window"));
        hurtCue_ = withFont(new Fl_Check_Button(17, kExtrasTop + 40, 190, 17, "Show where hits come from"));
        panelIcons_ = withFont(new Fl_Check_Button(225, kExtrasTop + 20, 130, 17, "Panel icons"));
        smoothView_ = withFont(new Fl_Check_Button(225, kExtrasTop + 40, 130, 17, "Smooth view"));
        extras->end();
    }
    upper->end();

    Panel* bottom = new Panel(0, upperHeight, kWidth, kBottomPanelHeight);
    bottom->box(FL_THIN_UP_BOX);
    {
        // Enter presses "Ok" as a shortcut, whichever control has the focus and wherever the mouse is.
        Fl_Return_Button* ok = withFont(new Fl_Return_Button(16, upperHeight + 12, 100, 25, "Ok"));
        ok->callback(okPressed, this);
        Fl_Button* cancel = withFont(new Fl_Button(132, upperHeight + 12, 100, 25, "Cancel"));
        cancel->shortcut(FL_Escape);
        cancel->callback(closeRequested, this);
    }
    bottom->end();
    end();

    setValues(loadSetupValues(settingsFilePath(programFolder_)));
}

SetupValues SetupDialog::values() const {
    SetupValues values;
    values.video = -1;
    for (int i = 0; i < kSetupVideoModeCount; ++i) {
        if (videoModes_[i]->value()) {
            values.video = i;
            break;
        }
    }
    values.highQuality = highQuality_->value() != 0;
    values.mute = soundOff_->value() != 0;
    values.typeMixing = typeMixing_;
    values.mouseSpeed = static_cast<int32_t>(mouseSpeed_->value());
    values.windowed = windowed_->value() != 0;
    values.smoothView = smoothView_->value() != 0;
    values.panelIcons = panelIcons_->value() != 0;
    values.hurtCue = hurtCue_->value() != 0;
    return values;
}

void SetupDialog::setValues(const SetupValues& values) {
    for (int i = 0; i < kSetupVideoModeCount; ++i) {
        videoModes_[i]->value(i == values.video ? 1 : 0);
    }
    highQuality_->value(values.highQuality ? 1 : 0);
    soundOff_->value(values.mute ? 1 : 0);
    typeMixing_ = values.typeMixing;
    mouseSpeed_->value(mouseSpeed_->clamp(values.mouseSpeed));
    windowed_->value(values.windowed ? 1 : 0);
    smoothView_->value(values.smoothView ? 1 : 0);
    panelIcons_->value(values.panelIcons ? 1 : 0);
    hurtCue_->value(values.hurtCue ? 1 : 0);
}

void SetupDialog::showCentred() {
    int screenX = 0;
    int screenY = 0;
    int screenW = 0;
    int screenH = 0;
    Fl::screen_work_area(screenX, screenY, screenW, screenH);
    position(screenX + (screenW - w()) / 2, screenY + (screenH - h()) / 2);
    show();
    keepAbove();
}

void SetupDialog::keepAbove() {
    // Asks the window manager (if one runs) to keep the dialog above other windows; without one the
    // request goes nowhere, which is harmless.
    Display* display = fl_display;
    const Window window = fl_xid(this);
    if (display == nullptr || window == 0) {
        return;
    }
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add the state
    event.xclient.data.l[1] = static_cast<long>(above);
    event.xclient.data.l[3] = 1;  // the request comes from a normal application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

void SetupDialog::save() {
    try {
        saveSetupValues(settingsFilePath(programFolder_), values());
        hide();
    } catch (const GameError& error) {
        // The dialog stays open, so the user may fix the folder and press "Ok" again.
        std::fprintf(stderr, "%s\n", error.text().c_str());
        fl_message_title("Ch Setup");
        fl_alert("%s", error.text().c_str());
    }
}

void SetupDialog::okPressed(Fl_Widget*, void* dialog) {
    static_cast<SetupDialog*>(dialog)->save();
}

void SetupDialog::closeRequested(Fl_Widget*, void* dialog) {
    static_cast<SetupDialog*>(dialog)->hide();
}

}  // namespace ch
