#include "shell/status_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/platform_headless.h"
#include "graphics/display.h"
#include "graphics/fonts.h"
#include "shell/game.h"

namespace ch {
namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 200;
// What the 3D view leaves in the back buffer before the panel draws over it.
constexpr uint16_t kView = 0x1234;

// Glyph sheet pixel at (x, y): a value that tells the position, except in the top-left corner where the
// space and line-feed glyphs lie, which is all key colour so that spaces draw nothing.
uint16_t sheetPixel(int32_t x, int32_t y) {
    if (x < 20 && y < 27) {
        return 0;
    }
    return static_cast<uint16_t>(0x4000 + (x * 7 + y * 131) % 0x3000);
}

// A sheet image over its own pixel storage (enough for every glyph of the font).
struct Sheet {
    Sheet(int16_t w, int16_t h) : pixels(static_cast<size_t>(w) * h) {
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                pixels[static_cast<size_t>(y) * w + x] = sheetPixel(x, y);
            }
        }
        image.width = w;
        image.height = h;
        image.byteCount = int32_t{w} * h * 2;
        image.pixels = pixels.data();
    }
    std::vector<uint16_t> pixels;
    Image image;
};

// A game context without a window: a 320 x 200 memory display, the canvas over it and both fonts.
class StatusPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game.display = std::make_unique<MemoryDisplay>(game.frame, game.blocks);
        uint16_t* base = game.display->SetVideoMode(kWidth, kHeight, 16);
        game.canvas = std::make_unique<ScreenCanvas>(game.frame, *game.display, base, kWidth, kHeight);
        startPanel(Fonts::kSmall);
    }

    // A fresh panel made while font `which` is current.
    StatusPanel& startPanel(int which) {
        game.panel.reset();
        game.fonts.useSheet(game.errorLog, *game.canvas, which,
                            which == Fonts::kLarge ? &large.image : &small.image);
        game.panel = std::make_unique<StatusPanel>(game);
        return *game.panel;
    }
    StatusPanel& panel() { return *game.panel; }
    ScreenCanvas& canvas() { return *game.canvas; }

    uint16_t pixel(int32_t x, int32_t y) const { return game.frame.rows[static_cast<size_t>(y)][x]; }

    // One drawing tick: the view is redrawn, then the panel draws over it.
    void drawTick() {
        for (int32_t y = 0; y < kHeight; ++y) {
            std::fill(game.frame.rows[static_cast<size_t>(y)],
                      game.frame.rows[static_cast<size_t>(y)] + kWidth, kView);
        }
        panel().draw(6);
    }

    // Whether every visible glyph pixel of text, laid out from (x, y) with the font's spacing, is on the
    // back buffer.
    ::testing::AssertionResult showsText(int32_t x, int32_t y, std::string_view text) const {
        int32_t penX = x;
        int32_t penY = y;
        int32_t checked = 0;
        for (const char ch : text) {
            if (ch == '\n') {
                penX = x;
                penY += game.canvas->lineHeight;
                continue;
            }
            const GlyphRecord& g = game.fonts.glyph(static_cast<unsigned char>(ch));
            for (int32_t row = 0; row < g.height; ++row) {
                for (int32_t column = 0; column < g.width; ++column) {
                    const uint16_t value = sheetPixel(g.x + column, g.y + row);
                    const int32_t px = penX + column;
                    const int32_t py = penY + row;
                    if (value == 0 || px < 0 || py < 0 || px >= kWidth || py >= kHeight) {
                        continue;
                    }
                    ++checked;
                    if (pixel(px, py) != value) {
                        return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x << ", " << y
                                                             << ") differs at (" << px << ", " << py << ")";
                    }
                }
            }
            penX += g.width + FontSpacing(game.fonts);
        }
        if (checked == 0) {
            return ::testing::AssertionFailure() << "no pixel of \"" << text << "\" lies on the canvas";
        }
        return ::testing::AssertionSuccess();
    }

    // Whether the w x h rectangle at (x, y) still shows the view.
    ::testing::AssertionResult untouched(int32_t x, int32_t y, int32_t w, int32_t h) const {
        for (int32_t py = y; py < y + h; ++py) {
            for (int32_t px = x; px < x + w; ++px) {
                if (pixel(px, py) != kView) {
                    return ::testing::AssertionFailure() << "(" << px << ", " << py << ") was drawn on";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    static bool allZero(const Image& image) {
        const int32_t count = int32_t{image.width} * image.height;
        return std::all_of(image.pixels, image.pixels + count, [](uint16_t p) { return p == 0; });
    }

    // Width of a one-line text as the font lays it out.
    int32_t lineWidth(std::string_view text) const {
        int32_t width = 0;
        for (const char ch : text) {
            width += GlyphWidth(game.fonts, static_cast<unsigned char>(ch)) + FontSpacing(game.fonts);
        }
        return width;
    }

    HeadlessPlatform platform{"Ch"};
    Sheet large{390, 260};
    Sheet small{195, 131};
    Game game{platform};
};

TEST_F(StatusPanelTest, StartsAtFullHealthWithEverythingToDrawAndFreesItsImages) {
    game.panel.reset();
    const int32_t blocksBefore = game.blocks.liveBlocks();
    canvas().textColor = 1;
    canvas().textShadow = 2;
    StatusPanel& p = startPanel(Fonts::kSmall);
    game.level.panel = &p;

    EXPECT_EQ(p.capacity(), 4);
    EXPECT_EQ(p.count(), 0);
    EXPECT_EQ(p.health, 100);
    EXPECT_EQ(p.ammo, 0);
    EXPECT_EQ(p.flags, 0x6DE);
    EXPECT_EQ(p.messageCountdown, 0);
    EXPECT_EQ(p.message(), "");
    EXPECT_EQ(p.panelTextColour, game.frame.colors.standard[NamedColors::White]);
    EXPECT_EQ(p.panelShadowColour, game.frame.colors.standard[NamedColors::Yellow]);
    EXPECT_EQ(canvas().textColor, p.panelTextColour);
    EXPECT_EQ(canvas().textShadow, p.panelShadowColour);
    EXPECT_EQ(p.healthImage().width, 3 * GlyphWidth(game.fonts, '4'));
    EXPECT_EQ(p.healthImage().height, GlyphHeight(game.fonts, '7'));
    EXPECT_EQ(p.ammoImage().flags, kImageTransparent);
    EXPECT_EQ(p.messageImage().width, kWidth);
    EXPECT_EQ(p.messageImage().height, 10 * canvas().lineHeight);
    EXPECT_EQ(p.messageImage().flags, 1);

    // Someone else took the canvas colours meanwhile; the panel's own come back for its drawing.
    canvas().textColor = 1;
    canvas().textShadow = 2;
    drawTick();
    EXPECT_EQ(canvas().textColor, p.panelTextColour);
    EXPECT_EQ(canvas().textShadow, p.panelShadowColour);

    game.panel.reset();
    EXPECT_EQ(game.blocks.liveBlocks(), blocksBefore);
    EXPECT_EQ(game.level.panel, nullptr);
}

TEST_F(StatusPanelTest, NumbersAreDrawnAtTheBottomCornersAndKeptUntilTheyChange) {
    for (const int font : {Fonts::kSmall, Fonts::kLarge}) {
        SCOPED_TRACE(font);
        StatusPanel& p = startPanel(font);
        const int32_t glyph = canvas().advance;
        const int32_t y = kHeight - canvas().lineHeight - 2;
        const int32_t boxWidth = p.healthImage().width;
        const int32_t boxHeight = p.healthImage().height;

        p.setAmmo(37);
        drawTick();
        EXPECT_TRUE(showsText(glyph, y, "100"));
        EXPECT_TRUE(showsText(kWidth - 3 * glyph, y, "37"));
        // The rest of each box is see-through.
        EXPECT_TRUE(untouched(glyph + lineWidth("100"), y, boxWidth - lineWidth("100"), boxHeight));
        EXPECT_TRUE(
            untouched(kWidth - 3 * glyph + lineWidth("37"), y, boxWidth - lineWidth("37"), boxHeight));
        EXPECT_TRUE(untouched(0, y - 1, kWidth, 1));

        // Only the health changes; the ammunition keeps what was printed for it.
        p.setHealth(45);
        drawTick();
        EXPECT_TRUE(showsText(glyph, y, "45"));
        EXPECT_TRUE(untouched(glyph + lineWidth("45"), y, boxWidth - lineWidth("45"), boxHeight));
        EXPECT_TRUE(showsText(kWidth - 3 * glyph, y, "37"));
    }
}

TEST_F(StatusPanelTest, SettersMarkWhatHasToBeRedrawn) {
    struct Case {
        const char* label;
        void (StatusPanel::*set)(int16_t);
        int16_t value;
        int16_t flags;
    };
    const Case cases[] = {
        {"health", &StatusPanel::setHealth, 50, 0x6},
        {"ammunition", &StatusPanel::setAmmo, 12, 0xA},
        {"maximum health", &StatusPanel::setMaxHealth, 200, 0x6},
        {"maximum ammunition", &StatusPanel::setMaxAmmo, 99, 0xA},
        {"keys", &StatusPanel::setKeys, 3, 0x12},
        {"no keys", &StatusPanel::setKeys, 0, 0},
        {"first counter", &StatusPanel::setFirstCounter, 5, 0x602},
        {"first counter at 0", &StatusPanel::setFirstCounter, 0, 0x402},
        {"second counter", &StatusPanel::setSecondCounter, 2, 0x602},
        {"second counter below 0", &StatusPanel::setSecondCounter, -1, 0x402},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StatusPanel& p = startPanel(Fonts::kSmall);
        p.flags = 0;
        (p.*c.set)(c.value);
        EXPECT_EQ(p.flags, c.flags);
    }
    StatusPanel& p = startPanel(Fonts::kSmall);
    p.setKeys(6);
    p.setKeys(0);
    EXPECT_EQ(p.keys, 6) << "an empty key set is not reported";
    p.flags = 0;
    p.showFrameRate();
    EXPECT_EQ(p.flags, 0x122);
    p.flags = 0;
    p.setMessage("Run mode");
    EXPECT_EQ(p.flags, 0x22);
    EXPECT_EQ(p.messageCountdown, -1);
}

TEST_F(StatusPanelTest, HealthDropAsksForAFlash) {
    struct Case {
        int16_t from;
        int16_t to;
        int32_t flash;
    };
    for (const Case& c : {Case{60, 45, 1}, Case{45, 60, 0}, Case{45, 45, 0}, Case{1, -5, 1}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        StatusPanel& p = startPanel(Fonts::kSmall);
        p.setHealth(c.from);
        p.flashRequest = 7;  // neither the earlier report nor stale state may decide the outcome
        p.setHealth(c.to);
        EXPECT_EQ(p.flashRequest, c.flash);
        EXPECT_EQ(p.health, c.to);
    }
}

TEST_F(StatusPanelTest, ReplacedMessageShowsForAFreshRunEndingInTwoBlankDrawings) {
    StatusPanel& p = panel();
    const int32_t x = canvas().advance / 4;
    const int32_t y = canvas().lineHeight / 4;

    p.setMessage("Door opened");
    for (int tick = 0; tick < 30; ++tick) {
        drawTick();
        ASSERT_TRUE(showsText(x, y, "Door opened")) << tick;
    }
    p.setMessage("Run mode");
    EXPECT_EQ(p.message(), "Run mode");

    int shown = 0;
    for (int tick = 0; tick < 100; ++tick) {
        SCOPED_TRACE(tick);
        drawTick();
        EXPECT_EQ(p.messageCountdown, std::max(95 - tick, -1));
        if (tick < 95) {
            shown += showsText(x, y, "Run mode") ? 1 : 0;
        } else {
            // The last two drawings print the blank line; after them nothing is drawn any more.
            EXPECT_TRUE(allZero(p.messageImage()));
            EXPECT_TRUE(untouched(0, 0, kWidth, 2 * canvas().lineHeight));
        }
    }
    EXPECT_EQ(shown, 95);
    EXPECT_EQ(p.messageImage().width, lineWidth("Run mode"));
    EXPECT_EQ(p.messageImage().height, canvas().lineHeight);
}

TEST_F(StatusPanelTest, MessagesAreCutTo41Characters) {
    const std::string sixty =
        "ABCDEFGHIJKLMNOPQRSTUVWXY"
        "abcdefghijklmnopqrstuvwxy"
        "ABCDEFGHIJ";
    ASSERT_EQ(sixty.size(), 60u);
    struct Case {
        std::string text;
        std::string kept;
    };
    for (const Case& c : {Case{sixty, sixty.substr(0, 41)}, Case{sixty.substr(0, 41), sixty.substr(0, 41)},
                          Case{sixty.substr(0, 42), sixty.substr(0, 41)}, Case{"Attempt 3", "Attempt 3"}}) {
        SCOPED_TRACE(c.text.size());
        panel().setMessage(c.text);
        EXPECT_EQ(panel().message(), c.kept);
    }
    // Wider than the canvas: the image is made no wider than the canvas.
    panel().setMessage(sixty);
    drawTick();
    EXPECT_EQ(panel().messageImage().width, kWidth);
}

TEST_F(StatusPanelTest, FrameRateReplacesTheMessageAndHidesTheNumbers) {
    StatusPanel& p = panel();
    p.setMessage("Walk mode");
    drawTick();
    const int32_t glyph = canvas().advance;
    const int32_t numbersY = kHeight - canvas().lineHeight - 2;
    const int32_t boxHeight = p.healthImage().height;

    struct Case {
        uint32_t logic, view, finish, present;
        const char* shown;
    };
    for (const Case& c :
         {Case{10, 5, 3, 1, "50 fps"}, Case{20, 10, 5, 4, "25 fps"}, Case{0, 199, 0, 0, " 5 fps"}}) {
        SCOPED_TRACE(c.shown);
        game.state.logicMs = c.logic;
        game.state.viewMs = c.view;
        game.state.finishMs = c.finish;
        game.state.presentMs = c.present;
        p.showFrameRate();
        drawTick();
        EXPECT_TRUE(showsText(glyph / 4, canvas().lineHeight / 4, c.shown));
        EXPECT_EQ(p.messageImage().width, 6 * glyph);
        EXPECT_EQ(p.messageImage().height, canvas().lineHeight + 2);
        EXPECT_TRUE(untouched(0, numbersY, kWidth, boxHeight));
        EXPECT_EQ(p.messageCountdown, 95);
    }

    // Released: the numbers come back, and the last read-out stays until its time is up.
    drawTick();
    EXPECT_TRUE(showsText(glyph, numbersY, "100"));
    EXPECT_TRUE(showsText(kWidth - 3 * glyph, numbersY, "0"));
    EXPECT_TRUE(showsText(glyph / 4, canvas().lineHeight / 4, " 5 fps"));
}

TEST_F(StatusPanelTest, MeasureTextFollowsLinesAndStopsAtTheEnd) {
    const int32_t line = canvas().lineHeight;
    struct Case {
        const char* label;
        std::string text;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {"empty", "", 0, line},
        {"one line", "Door", lineWidth("Door"), line},
        {"widest line counts", "AB\nWWWW\nC", lineWidth("WWWW"), 3 * line},
        {"last line widest", "A\nBCDE", lineWidth("BCDE"), 2 * line},
        {"trailing line feed", "AB\n", lineWidth("AB"), 2 * line},
        {"carriage returns take no room", "AB\r\nC\r", lineWidth("AB"), 2 * line},
        {"dollar ends the text", "AB$\nCDEFG", lineWidth("AB"), line},
        {"NUL ends the text", std::string("AB\0\nCDEFG", 9), lineWidth("AB"), line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TextSize size = panel().measureText(c.text);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

TEST_F(StatusPanelTest, PromptIsCentredInABoxOneLargerThanItsText) {
    const std::string text = "PAUSE\nAB\nCDEFGH";
    const int32_t line = canvas().lineHeight;
    const int32_t w = lineWidth("CDEFGH");
    const int32_t h = 3 * line;
    const int32_t x = (kWidth - w) / 2;
    const int32_t y = (kHeight - h) / 2;

    struct Case {
        uint16_t flags;
        bool seeThrough;
    };
    for (const Case& c : {Case{kImageTransparent, true}, Case{0, false}}) {
        SCOPED_TRACE(c.flags);
        StatusPanel& p = startPanel(Fonts::kSmall);
        drawTick();  // the message line leaves the message image see-through
        const uint16_t before = p.messageImage().flags;
        p.drawPrompt(text, c.flags);

        EXPECT_EQ(p.messageImage().width, w + 1);
        EXPECT_EQ(p.messageImage().height, h + 1);
        EXPECT_EQ(p.messageImage().flags, before);
        EXPECT_TRUE(showsText(x, y, text));
        // An opaque box covers exactly w + 1 by h + 1 pixels; a see-through one leaves them to the view.
        EXPECT_EQ(pixel(x + w, y + h) == kView, c.seeThrough);
        EXPECT_EQ(pixel(x, y + h) == kView, c.seeThrough);
        EXPECT_EQ(pixel(x + w, y) == kView, c.seeThrough);
        EXPECT_TRUE(untouched(x - 1, y, 1, h + 1));
        EXPECT_TRUE(untouched(x + w + 1, y, 1, h + 1));
        EXPECT_TRUE(untouched(x, y - 1, w + 1, 1));
        EXPECT_TRUE(untouched(x, y + h + 1, w + 1, 1));
    }
}

// The hurt cue marks the side a hit came from, reckoned round through 0 degrees, and nothing for a hit
// from within the view's middle.
TEST(HurtCue, MarksTheSideAHitCameFrom) {
    const struct {
        int32_t hit;
        int32_t facing;
        int32_t side;
    } cases[] = {
        {90, 0, 1},                   // from the left (counter-clockwise of the facing)
        {270, 0, -1},                 // from the right
        {10, 0, 0},                   // ahead, in the view
        {30, 0, 0},                   // at the edge of what counts as seen
        {31, 0, 1},    {20, 350, 0},  // round through 0: 30 degrees off
        {60, 350, 1},                 // round through 0: 70 degrees to the left
        {300, 10, -1},                // round through 0 the other way
        {185, 0, -1},                 // from behind, a little to the right
        {175, 0, 1},                  // from behind, a little to the left
        {-90, 0, -1},                 // headings outside 0..359 too
        {450, 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hurtCueSide(c.hit, c.facing, 30), c.side) << c.hit << " facing " << c.facing;
    }
}

}  // namespace
}  // namespace ch
