/*
 * Keeps the heads-up overlay: game objects report values through the setters, which store them and
 * set change bits in `flags`; `draw` reprints only the images whose bits are set and counts the
 * message down; `drawAgain` repeats the last picture without printing or counting. The health,
 * ammo and message texts are printed into three images made once in the constructor. The message
 * image is reused by `drawPrompt` with its flags saved and restored. The icon row and the hurt cue
 * are drawn with the numbers whenever their settings are on.
 */
#include "shell/status_panel.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "formats/loaders.h"
#include "graphics/canvas.h"
#include "graphics/fonts.h"
#include "objects/player.h"
#include "shell/game.h"
#include "world/view.h"

namespace ch {

namespace {

// The message image is drawn opaque while it is being filled; it is made see-through just before drawing.
constexpr uint16_t kMessageImageFlags = 1;

// Sets change bits; the flags are a 16-bit field.
void mark(int16_t& flags, int32_t bits) {
    // The OR is done in int, then narrowed back; every bit passed here fits in 16 bits.
    flags = static_cast<int16_t>(flags | bits);
}

}  // namespace

int32_t hurtCueSide(int32_t hit, int32_t facing, int32_t leastDegrees) {
    // Counter-clockwise from where the player faces is positive, and that is to the left.
    int32_t relative = ((hit - facing) % 360 + 360) % 360;
    // Folds 181..359 into -179..-1: hit 350, facing 10 gives 340, then -20, which is within 30
    // degrees and returns 0.
    if (relative > 180) {
        relative -= 360;
    }
    // Exactly `leastDegrees` off the middle still counts as in view.
    if (std::abs(relative) <= leastDegrees) {
        return 0;
    }
    return relative > 0 ? 1 : -1;
}

void PanelImageRelease::operator()(Image* image) const {
    FreeImage(*blocks, image);
}

StatusPanel::ImageHandle StatusPanel::makeImage(int16_t w, int16_t h, uint16_t imageFlags) {
    // The deleter keeps a pointer to the game's block allocator, so that allocator must outlive
    // these images.
    return ImageHandle(CreateImage(game_.blocks, w, h, imageFlags), PanelImageRelease{&game_.blocks});
}

StatusPanel::StatusPanel(Game& game)
    : TimedActionList(game.scheduler, kActionCapacity), game_(game), canvas_(*game.canvas) {
    blankLine_.assign(kBlankLineLength, ' ');
    // Starts at 100 so the first `setHealth` below 100 asks for a flash.
    health = 100;

    // Room for three digits of the widest digit; any number shown is at most three characters.
    const auto numberWidth = static_cast<int16_t>(3 * GlyphWidth(game_.fonts, '4'));
    const auto numberHeight = static_cast<int16_t>(GlyphHeight(game_.fonts, '7'));
    healthImage_ = makeImage(numberWidth, numberHeight, kImageTransparent);
    ammoImage_ = makeImage(numberWidth, numberHeight, kImageTransparent);

    panelTextColour = game_.frame.colors.text;
    panelShadowColour = game_.frame.colors.standard[NamedColors::Yellow];
    canvas_.textColor = panelTextColour;
    canvas_.textShadow = panelShadowColour;

    messageImageWidth_ = static_cast<int16_t>(canvas_.width);
    messageImageHeight_ = static_cast<int16_t>(kMessageLines * canvas_.lineHeight);
    // Sized for the whole canvas width and ten lines; `resizeMessageImage` never lets the drawn
    // size exceed this.
    messageImage_ = makeImage(messageImageWidth_, messageImageHeight_, kMessageImageFlags);

    // 0x6DE holds the health and ammo bits but neither the message nor the frame-rate bit, so the
    // first draw prints both numbers; with `messageCountdown` starting at 0 that draw also blanks
    // and shows the message image once and clears the flags.
    mark(flags, kEverythingChanged);
}

StatusPanel::~StatusPanel() {
    // The objects must not report to a panel that is gone.
    if (game_.level.panel == this) {
        game_.level.panel = nullptr;
    }
}

void StatusPanel::setMessage(std::string_view text) {
    // At most 41 characters are kept; the terminator then lands at index 41, the last slot of the
    // 42-byte array.
    const size_t length = std::min(text.size(), kMessageLimit);
    std::copy_n(text.data(), length, messageText.data());
    messageText[length] = '\0';
    // -1 stops the old message until the next `draw`, whose message bit (0x20 in 0x22) restarts
    // the countdown.
    messageCountdown = -1;
    mark(flags, 0x22);
}

void StatusPanel::setHealth(int16_t value) {
    // Compared before `health` is overwritten; a rise or an equal value clears the request.
    flashRequest = value < health ? 1 : 0;
    // 0x6 includes `kHealthChanged`, so the next draw reprints the number; `setMaxHealth` sets the
    // same bits.
    mark(flags, 0x6);
    health = value;
}

void StatusPanel::setAmmo(int16_t value) {
    // 0xA includes `kAmmoChanged`; `setMaxAmmo` marks the same.
    mark(flags, 0xA);
    ammo = value;
}

void StatusPanel::setMaxHealth(int16_t value) {
    mark(flags, 0x6);
    maxHealth = value;
}

void StatusPanel::setMaxAmmo(int16_t value) {
    mark(flags, 0xA);
    maxAmmo = value;
}

void StatusPanel::setKeys(int16_t value) {
    // A zero report changes nothing, not even the change bits, so keys once set stay shown.
    if (value != 0) {
        mark(flags, 0x12);
        keys = value;
    }
}

void StatusPanel::setFirstCounter(int16_t value) {
    // Neither 0x402 nor 0x202 contains a bit that drawing reads.
    mark(flags, 0x402);
    if (value > 0) {
        mark(flags, 0x202);
    }
    firstCounter = value;
}

void StatusPanel::setSecondCounter(int16_t value) {
    mark(flags, 0x402);
    if (value > 0) {
        mark(flags, 0x202);
    }
    secondCounter = value;
}

void StatusPanel::hitFrom(int16_t heading) {
    hurtHeading_ = heading;
    hurtCountdown_ = kHurtCueDrawings;
}

void StatusPanel::showFrameRate() {
    // 0x122 sets both `kFrameRateMode` and `kMessageChanged`, so the next draw prints the rate
    // into the message image.
    mark(flags, 0x122);
}

TextSize StatusPanel::measureText(std::string_view text) const {
    // Height starts at one line and grows by one per line feed: "ab\ncde" is two lines high and as
    // wide as "cde".
    TextSize size{0, canvas_.lineHeight};
    int32_t lineWidth = 0;
    for (const char ch : text) {
        // Text after a NUL or '$' is not measured, even inside the view.
        if (ch == '\0' || ch == '$') {
            break;
        }
        if (ch == '\n') {
            size.width = std::max(size.width, lineWidth);
            lineWidth = 0;
            size.height += canvas_.lineHeight;
        } else if (ch != '\r') {
            // Every glyph adds its width plus the font spacing, so the width includes trailing
            // spacing after the last glyph.
            lineWidth += GlyphWidth(game_.fonts, static_cast<unsigned char>(ch)) + FontSpacing(game_.fonts);
        }
    }
    size.width = std::max(size.width, lineWidth);
    return size;
}

void StatusPanel::resizeMessageImage(int32_t w, int32_t h) {
    // The pixels are laid out at the drawn width, so staying within both allocated sides keeps every
    // print and draw inside the block.
    messageImage_->width = static_cast<int16_t>(std::clamp<int32_t>(w, 0, messageImageWidth_));
    messageImage_->height = static_cast<int16_t>(std::clamp<int32_t>(h, 0, messageImageHeight_));
}

void StatusPanel::drawCarried(int32_t left, int32_t right, int32_t bottom) {
    const PlayerObject* player = game_.level.player;
    // A right edge at or left of the left edge leaves no room for any icon.
    if (player == nullptr || game_.archive == nullptr || right <= left) {
        return;
    }
    Image* sheet = LoadSprite(*game_.archive, game_.frame.format, "PANEL_ICONS");
    const int32_t cellW = sheet->width;
    // Cells are twice as wide as high, stacked in one column: three key cells then five weapon
    // cells.
    const int32_t cellH = cellW / 2;
    if (cellH <= 0 || sheet->height < cellH * (kIconKeys + kIconWeapons)) {
        return;
    }
    std::vector<int32_t> cells;
    const int16_t keysHeld = player->attributes[Attribute::Keys];
    for (int32_t k = 0; k < kIconKeys; ++k) {
        // Key bit k selects cell k: bit 1 cell 0, bit 2 cell 1, bit 4 cell 2.
        if ((keysHeld & (1 << k)) != 0) {
            cells.push_back(k);
        }
    }
    int32_t current = -1;
    for (int32_t slot = 1; slot <= kIconWeapons; ++slot) {
        if (player->weapons[static_cast<size_t>(slot)] != nullptr) {
            if (slot == player->currentWeaponSlot) {
                // `current` is the index in `cells`, not the slot, so it matches the loop counter
                // below.
                current = static_cast<int32_t>(cells.size());
            }
            // Weapon slots 1 to 5 use cells 3 to 7.
            cells.push_back(kIconKeys + slot - 1);
        }
    }
    if (cells.empty()) {
        return;
    }
    // Half again as high as a line of text, smaller only when the row would not fit between the numbers.
    const auto count = static_cast<int32_t>(cells.size());
    const int32_t gap = std::max(1, canvas_.lineHeight / 4);
    int32_t h = canvas_.lineHeight * 3 / 2;
    // Shrinks until the row plus a gap each side fits, but stops at 4: with a line height of 8
    // (gap 2, h 12) and three icons in 60 pixels, 3 * (2h + 2) + 2 <= 60 first holds at h = 8.
    while (h > 4 && count * (2 * h + gap) - gap + 2 * gap > right - left) {
        --h;
    }
    const int32_t w = 2 * h;
    const int32_t rowWidth = count * (w + gap) - gap;
    int32_t x = (left + right) / 2 - rowWidth / 2;
    const int32_t y = bottom - h;
    // A see-through dark backing (every other pixel), so that the icons read over any floor.
    const uint16_t shade = game_.frame.colors.standard[NamedColors::Black];
    // The backing reaches one gap above the icons and down to one row below them, clipped to the
    // canvas.
    for (int32_t by = std::max(0, y - gap); by <= std::min(bottom + 1, canvas_.height - 1); ++by) {
        // `by & 1` shifts each row's start by one pixel, so with a step of 2 the shade forms a
        // checkerboard.
        for (int32_t bx = std::max(0, x - gap + (by & 1)); bx < std::min(x + rowWidth + gap, canvas_.width);
             bx += 2) {
            canvas_.PutPixel(bx, by, shade);
        }
    }
    for (int32_t i = 0; i < count; ++i, x += w + gap) {
        Image cell = *sheet;
        cell.height = static_cast<int16_t>(cellH);
        // Points into the sheet's pixels at the chosen cell; `cellW * cellH` pixels per cell,
        // counted from the top.
        cell.pixels = sheet->pixels + static_cast<ptrdiff_t>(cells[static_cast<size_t>(i)]) * cellW * cellH;
        cell.flags = kImageTransparent;
        canvas_.DrawImage(x, y, &cell, w, h);
        if (i == current) {
            // The weapon in hand is underlined.
            canvas_.HLine(x, std::min(bottom + 1, canvas_.height - 1), x + w - 1, panelTextColour);
        }
    }
}

void StatusPanel::drawHurtCue(int32_t viewSize, bool countDown) {
    if (hurtCountdown_ <= 0) {
        return;
    }
    if (countDown) {
        // The countdown runs even when no player exists or the hit is in view, so the cue ends
        // after eight counted drawings regardless.
        --hurtCountdown_;
    }
    const PlayerObject* player = game_.level.player;
    if (player == nullptr) {
        return;
    }
    const int32_t side = hurtCueSide(hurtHeading_, player->placement.heading, kHurtCueLeastDegrees);
    if (side == 0) {
        return;
    }
    const ViewRect r = viewRectFor(canvas_.width, canvas_.height, viewSize);
    // At least 2 pixels, otherwise one hundredth of the canvas width.
    const int32_t thickness = std::max(2, canvas_.width / 100);
    const int32_t height = (r.ymax - r.ymin + 1) / 2;
    const int32_t top = (r.ymin + r.ymax) / 2 - height / 2;
    // Positive side marks the left edge of the view; negative puts the bar flush against its right
    // edge.
    const int32_t x0 = side > 0 ? r.xmin : r.xmax - thickness + 1;
    const uint16_t red = game_.frame.colors.standard[NamedColors::Red];
    for (int32_t x = std::max(0, x0); x < x0 + thickness && x < canvas_.width; ++x) {
        canvas_.VLine(x, std::max(0, top), std::min(canvas_.height - 1, top + height - 1), red);
    }
}

void StatusPanel::draw(int32_t viewSize) {
    canvas_.textColor = panelTextColour;
    canvas_.textShadow = panelShadowColour;
    Fonts& fonts = game_.fonts;

    if ((flags & kHealthChanged) != 0) {
        PrintToImage(fonts, canvas_, *healthImage_, 0, 0, "%d", health);
    }
    if ((flags & kAmmoChanged) != 0) {
        PrintToImage(fonts, canvas_, *ammoImage_, 0, 0, "%d", ammo);
    }

    const int32_t glyphWidth = canvas_.advance;
    const int32_t fontHeight = canvas_.lineHeight;
    const bool frameRate = (flags & kFrameRateMode) != 0;
    // The numbers are drawn before the message step, so a message never hides under them in the
    // ordering of this call.
    drawNumbersAndExtras(viewSize, true);
    healthImage_->flags = kImageTransparent;
    ammoImage_->flags = kImageTransparent;

    if ((flags & kMessageChanged) != 0) {
        if (frameRate) {
            resizeMessageImage(6 * glyphWidth, fontHeight + 2);
            const GameState& state = game_.state;
            // Summed in floating point so that no sum of tick times can wrap around to a division by 0.
            const double tickMs =
                static_cast<double>(state.logicMs) + state.viewMs + state.finishMs + state.presentMs + 1;
            PrintToImage(fonts, canvas_, *messageImage_, 0, 0, "%2.0f fps", 1000.0 / tickMs);
        } else {
            const TextSize size = measureText(message());
            resizeMessageImage(std::min(size.width, canvas_.width), size.height);
            PrintToImage(fonts, canvas_, *messageImage_, 0, 0, "%s", message());
        }
        // From 96 the message is drawn on 97 drawings, counting down to 0.
        messageCountdown = kMessageDrawings;
    }

    if (messageCountdown >= 0) {
        // At 1 and 0 the image is overprinted with spaces, so the last two drawings show an empty
        // line.
        if (messageCountdown < 2) {
            PrintToImage(fonts, canvas_, *messageImage_, 0, 0, "%s", blankLine_);
        }
        messageImage_->flags = kImageTransparent;
        canvas_.DrawImage(glyphWidth / 4, fontHeight / 4, messageImage_.get(), messageImage_->width,
                          messageImage_->height);
        // All change bits, including the frame-rate mode, are cleared only on a drawing that shows
        // the message; otherwise they stay set for the next draw.
        flags = 0;
        --messageCountdown;
    }
}

void StatusPanel::drawNumbersAndExtras(int32_t viewSize, bool countDown) {
    const int32_t glyphWidth = canvas_.advance;
    if ((flags & kFrameRateMode) == 0) {
        const int32_t y = canvas_.height - canvas_.lineHeight - 2;
        // The health number starts one glyph in from the left; the ammo number ends up three
        // glyphs from the right edge, its widest width.
        canvas_.DrawImage(glyphWidth, y, healthImage_.get(), healthImage_->width, healthImage_->height);
        canvas_.DrawImage(canvas_.width - 3 * glyphWidth, y, ammoImage_.get(), ammoImage_->width,
                          ammoImage_->height);
        if (game_.settings.panelIcons != 0) {
            // Between the numbers at their widest (three digits each), with a glyph of room on each side.
            drawCarried(glyphWidth + healthImage_->width + glyphWidth, canvas_.width - 4 * glyphWidth,
                        canvas_.height - 2);
        }
    }
    if (game_.settings.hurtCue != 0) {
        drawHurtCue(viewSize, countDown);
    }
}

void StatusPanel::drawAgain(int32_t viewSize) {
    const int32_t glyphWidth = canvas_.advance;
    const int32_t fontHeight = canvas_.lineHeight;
    drawNumbersAndExtras(viewSize, false);
    // The last draw showed the message when it counted down to -1 or above.
    if (messageCountdown >= -1) {
        canvas_.DrawImage(glyphWidth / 4, fontHeight / 4, messageImage_.get(), messageImage_->width,
                          messageImage_->height);
    }
}

void StatusPanel::drawPrompt(std::string_view text, uint16_t imageFlags) {
    const TextSize size = measureText(text);
    // The message's own flags are put back afterwards, so the message keeps drawing see-through
    // after a prompt.
    const uint16_t savedFlags = messageImage_->flags;
    messageImage_->flags = imageFlags;
    // Centred on the canvas: 100 by 16 text on 320 by 200 starts at 110, 92.
    const int32_t x = (canvas_.width - size.width) / 2;
    const int32_t y = (canvas_.height - size.height) / 2;
    resizeMessageImage(std::min(size.width + 1, canvas_.width),
                       std::min(size.height + 1, kMessageLines * int32_t{canvas_.lineHeight}));
    PrintToImage(game_.fonts, canvas_, *messageImage_, 0, 0, "%s", text);
    canvas_.DrawImage(x, y, messageImage_.get(), messageImage_->width, messageImage_->height);
    messageImage_->flags = savedFlags;
}

}  // namespace ch
