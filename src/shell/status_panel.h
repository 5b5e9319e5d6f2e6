#pragma once

// The heads-up overlay of a running level: the health number at the bottom left, the ammunition number at
// the bottom right, one message line at the top left that stays for a fixed number of drawings, the modal
// prompt box in the middle and, on request, a frame-rate read-out in place of the message. Two extras, each
// off unless its setting is on, add to it: icons of the keys and weapons carried between the numbers, and a
// red mark at the side of the view a hit came from when it came from outside the view.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/timed_actions.h"
#include "pixels/image.h"
#include "world/services.h"

namespace ch {

class BlockAllocator;
class Game;
class ScreenCanvas;

// Extent of a text laid out in the current font.
struct TextSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Hands a panel image back to the allocator it came from.
struct PanelImageRelease {
    BlockAllocator* blocks = nullptr;
    void operator()(Image* image) const;
};

// The side of the view the hurt cue marks for a hit from world heading `hit` while the player faces
// `facing` (degrees, any whole numbers): 1 the left, -1 the right, 0 none when the hit came from no
// further off the middle of the view than `leastDegrees`.
int32_t hurtCueSide(int32_t hit, int32_t facing, int32_t leastDegrees);

// One panel exists per running level; the level start creates it and the level end deletes it. It adds no
// timed actions of its own but is a timed-action list like every game object.
class StatusPanel final : public TimedActionList, public StatusPanelPort {
  public:
    // Change bits of `flags` that drawing reads; the setters set further bits that nothing reads.
    static constexpr int16_t kHealthChanged = 0x4;
    static constexpr int16_t kAmmoChanged = 0x8;
    static constexpr int16_t kMessageChanged = 0x20;
    static constexpr int16_t kFrameRateMode = 0x100;
    static constexpr int16_t kEverythingChanged = 0x6DE;

    static constexpr int32_t kActionCapacity = 4;
    // Countdown a new message starts from; it is drawn until the countdown has passed 0, the last two
    // drawings as an empty line.
    static constexpr int32_t kMessageDrawings = 96;
    static constexpr size_t kMessageLimit = 41;  // characters kept of a message
    static constexpr size_t kBlankLineLength = 40;
    static constexpr int32_t kMessageLines = 10;  // height of the message image in font heights
    // The hurt cue: shown for this many drawings, for hits from further off the view's middle than this.
    static constexpr int32_t kHurtCueDrawings = 8;
    static constexpr int32_t kHurtCueLeastDegrees = 30;
    // The icon sheet: cells of the keys (yellow, blue, green: key bits 1, 2, 4), then weapon slots 1 to 5.
    static constexpr int32_t kIconKeys = 3;
    static constexpr int32_t kIconWeapons = 5;

    // Needs the canvas and the current font of the game; the numbers are sized for the font in use now.
    explicit StatusPanel(Game& game);
    ~StatusPanel() override;
    StatusPanel(const StatusPanel&) = delete;
    StatusPanel& operator=(const StatusPanel&) = delete;

    // Reports of the game objects.
    void setMessage(std::string_view text) override;
    void setHealth(int16_t value) override;
    void setAmmo(int16_t value) override;
    void setMaxHealth(int16_t value) override;
    void setMaxAmmo(int16_t value) override;
    void setKeys(int16_t value) override;
    void setFirstCounter(int16_t value) override;
    void setSecondCounter(int16_t value) override;
    void hitFrom(int16_t heading) override;

    // The frame-rate read-out replaces the message (and hides the numbers) for the next drawing.
    void showFrameRate();
    // Draws the panel onto the canvas; called on every drawing tick while the panel is visible.
    void draw(int32_t viewSize);
    // Draws what the last draw showed once more, for a picture between two ticks (the smooth view): nothing
    // is printed, counted down or cleared.
    void drawAgain(int32_t viewSize);
    // Draws text centred on the canvas in a box with the given image flags (8: background shows through).
    void drawPrompt(std::string_view text, uint16_t imageFlags);
    // Size of text in the current font: lines end at line feeds, carriage returns take no room, and the
    // text ends at a NUL or a '$'.
    TextSize measureText(std::string_view text) const;

    // The current message.
    std::string_view message() const { return std::string_view(messageText.data()); }

    const Image& healthImage() const { return *healthImage_; }
    const Image& ammoImage() const { return *ammoImage_; }
    const Image& messageImage() const { return *messageImage_; }

    int16_t flags = 0;
    int16_t health = 0;
    int16_t maxHealth = 0;
    int16_t maxAmmo = 0;
    int16_t keys = 0;
    int16_t ammo = 0;
    int16_t firstCounter = 0;
    int16_t secondCounter = 0;
    std::array<char, kMessageLimit + 1> messageText{};  // NUL-terminated
    int32_t messageCountdown = 0;  // drawings left for the current message; -1 when none is showing
    int32_t flashRequest = 0;      // set when the health drops; the frame tick clears it and flashes
    // Taken from the named colours at creation and given to the canvas before every drawing.
    uint16_t panelTextColour = 0;
    uint16_t panelShadowColour = 0;

  private:
    using ImageHandle = std::unique_ptr<Image, PanelImageRelease>;

    ImageHandle makeImage(int16_t w, int16_t h, uint16_t imageFlags);
    // Sets the drawn size of the message image, kept within the size it was allocated with.
    void resizeMessageImage(int32_t w, int32_t h);
    // The numbers (unless the frame rate shows) and the extras that draw with them, as draw and drawAgain
    // both show them; countDown: this drawing counts towards the hurt cue's end.
    void drawNumbersAndExtras(int32_t viewSize, bool countDown);
    // The extras: the icons between x = left and x = right on the bottom line, and the hurt cue.
    void drawCarried(int32_t left, int32_t right, int32_t bottom);
    void drawHurtCue(int32_t viewSize, bool countDown);

    Game& game_;
    ScreenCanvas& canvas_;
    std::string blankLine_;
    ImageHandle healthImage_;
    ImageHandle ammoImage_;
    ImageHandle messageImage_;
    int16_t messageImageWidth_ = 0;  // the allocated size of the message image
    int16_t messageImageHeight_ = 0;
    int16_t hurtHeading_ = 0;    // the world heading the last hit came from
    int32_t hurtCountdown_ = 0;  // drawings left for the hurt cue
};

}  // namespace ch
