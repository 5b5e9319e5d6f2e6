/*
 * Checks readSettings, which turns the [Ch] section of a SettingsFile and the machine's memory
 * size into a Settings value, and the helpers that place game files under the executable's folder.
 * Video codes decode into a screen size and scale from which the canvas size follows, Quality and
 * memory pick the data file name, and the other keys are clamped to ranges that the code using
 * them can hold. Most calls pass 1u << 30 bytes of memory, which lies above the 60000000-byte
 * limit below which quality is lowered.
 */
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace ch {
namespace {

TEST(VideoModes, DecodeSizeAndScale) {
    struct Case {
        int32_t video;
        int32_t width, height, scale;
        int32_t canvasWidth, canvasHeight;
    };
    // The canvas is the size divided by the scale, e.g. Video=13 gives 640x480 at scale 2 and so a
    // 320x240 canvas; 6, 16 and -1 give the same 320x240 at scale 1 as 10.
    const Case cases[] = {
        {0, 320, 200, 1, 320, 200},   {3, 640, 480, 1, 640, 480},  {5, 1024, 768, 1, 1024, 768},
        {13, 640, 480, 2, 320, 240},  {11, 320, 240, 2, 160, 120}, {10, 320, 240, 1, 320, 240},
        {6, 320, 240, 1, 320, 240},   {16, 320, 240, 1, 320, 240}, {-1, 320, 240, 1, 320, 240},
        {15, 1024, 768, 2, 512, 384},
    };
    for (const Case& c : cases) {
        const Settings s =
            readSettings(SettingsFile("[Ch]\nVideo=" + std::to_string(c.video) + "\n"), 1u << 30);
        EXPECT_EQ(s.width, c.width) << "Video=" << c.video;
        EXPECT_EQ(s.height, c.height) << "Video=" << c.video;
        EXPECT_EQ(s.scale, c.scale) << "Video=" << c.video;
        EXPECT_EQ(s.canvasWidth(), c.canvasWidth) << "Video=" << c.video;
        EXPECT_EQ(s.canvasHeight(), c.canvasHeight) << "Video=" << c.video;
    }
}

TEST(QualitySetting, MemoryRuleAndDataFileName) {
    struct Case {
        const char* key;  // nullptr: no "Quality" key
        uint64_t memory;
        int32_t quality;
        const char* dataFile;
        const char* suffix;
    };
    // Below 60000000 bytes quality becomes 1 even when the file asks for 0 or 2, while exactly
    // 60000000 keeps 0; quality 0 uses the plain data file name, others add "-" and the number,
    // and a missing key means 1.
    const Case cases[] = {
        {"0", 64000000, 0, "Ch.dat", ""},     {"0", 60000000, 0, "Ch.dat", ""},
        {"0", 59999999, 1, "Ch-1.dat", "-1"}, {"2", 59999999, 1, "Ch-1.dat", "-1"},
        {"2", 64000000, 2, "Ch-2.dat", "-2"}, {nullptr, 64000000, 1, "Ch-1.dat", "-1"},
    };
    for (const Case& c : cases) {
        const std::string text = c.key != nullptr ? std::string("[Ch]\nQuality=") + c.key + "\n" : "";
        const Settings s = readSettings(SettingsFile(text), c.memory);
        EXPECT_EQ(s.quality, c.quality) << text << c.memory;
        EXPECT_EQ(s.dataFileName, c.dataFile) << text << c.memory;
        EXPECT_EQ(s.fileSuffix(), c.suffix) << text << c.memory;
    }
}

// With no Video key the screen is 320x200 at scale 1, the same as Video=0.
TEST(ReadSettings, DefaultsForAnEmptyFile) {
    const Settings s = readSettings(SettingsFile(), 1u << 30);
    EXPECT_EQ(s.maxLevel, 0);
    EXPECT_EQ(s.maxDemo, 0);
    EXPECT_EQ(s.quality, 1);
    EXPECT_EQ(s.mouseSpeed, 5);
    EXPECT_DOUBLE_EQ(s.mouseFactor(), 1.0);
    EXPECT_EQ(s.viewSize, 6);
    EXPECT_EQ(s.debug, 0);
    EXPECT_EQ(s.mute, 0);
    EXPECT_EQ(s.volumeMusic, 0);
    EXPECT_EQ(s.windowed, 0);
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 200);
    EXPECT_EQ(s.scale, 1);
}

TEST(ReadSettings, ReadsEveryKeyAndKeepsOutOfRangeValuesUsable) {
    const Settings s = readSettings(
        SettingsFile(
            "[Ch]\nMaxLevel=4\nMaxDemo=-3\nMouseSpeed=14\nWin=32\nDebug=1\nMute=1\nVolumeMusic=50\n"),
        1u << 30);
    EXPECT_EQ(s.maxLevel, 4);
    // A negative MaxDemo becomes 0, MouseSpeed is held to 0..10, and speed 10 gives a mouse factor
    // of 4.0 against 1.0 at the default of 5.
    EXPECT_EQ(s.maxDemo, 0);
    EXPECT_EQ(s.mouseSpeed, 10);
    EXPECT_DOUBLE_EQ(s.mouseFactor(), 4.0);
    EXPECT_EQ(s.viewSize, 32);
    EXPECT_EQ(s.debug, 1);
    EXPECT_EQ(s.mute, 1);
    EXPECT_EQ(s.volumeMusic, 50);
    EXPECT_EQ(readSettings(SettingsFile("[Ch]\nMouseSpeed=-2\n"), 1u << 30).mouseSpeed, 0);
}

// Values the arithmetic using them could not hold are brought into range as they are read.
TEST(ReadSettings, KeepsValuesWithinWhatTheirUsersCanHold) {
    struct Case {
        const char* line;
        // A pointer to a member lets one table check different fields of Settings.
        int32_t Settings::*field;
        int32_t expected;
    };
    // Win of 0 or below falls back to 6 and above 32 stops at 32; MaxDemo and MaxLevel stop at
    // 32767, and a negative MaxLevel becomes 0.
    const Case cases[] = {
        {"Win=0", &Settings::viewSize, 6},
        {"Win=-40", &Settings::viewSize, 6},
        {"Win=33", &Settings::viewSize, 32},
        {"Win=2147483647", &Settings::viewSize, 32},
        {"Win=6", &Settings::viewSize, 6},
        {"Win=12", &Settings::viewSize, 12},
        {"MaxDemo=2147483647", &Settings::maxDemo, 32767},
        {"MaxDemo=32768", &Settings::maxDemo, 32767},
        {"MaxDemo=7", &Settings::maxDemo, 7},
        {"MaxLevel=2147483647", &Settings::maxLevel, 32767},
        {"MaxLevel=-1", &Settings::maxLevel, 0},
        // A switch of the extras is on only at 1; anything else leaves the game as specified.
        {"Windowed=1", &Settings::windowed, 1},
        {"Windowed=0", &Settings::windowed, 0},
        {"Windowed=2", &Settings::windowed, 0},
        {"Windowed=-1", &Settings::windowed, 0},
        {"Windowed=abc", &Settings::windowed, 0},
        {"SmoothView=1", &Settings::smoothView, 1},
        {"SmoothView=3", &Settings::smoothView, 0},
    };
    for (const Case& c : cases) {
        const Settings s = readSettings(SettingsFile(std::string("[Ch]\n") + c.line + "\n"), 1u << 30);
        EXPECT_EQ(s.*c.field, c.expected) << c.line;
    }
}

TEST(GamePaths, RelativeNamesAreLowerCasedUnderAnUntouchedBaseFolder) {
    EXPECT_EQ(baseFolderOf("/Games/CinderHold/Ch"), "/Games/CinderHold/");
    // A bare name gives "." without a trailing slash, while a path keeps its folder and the slash;
    // gamePath turns backslashes into slashes and lower-cases only the relative part, so "." and
    // "\ERROR" join with a single slash.
    EXPECT_EQ(baseFolderOf("Ch"), ".");
    EXPECT_EQ(gamePath("/Games/CinderHold/", "data\\Ch.ini"), "/Games/CinderHold/data/ch.ini");
    EXPECT_EQ(gamePath(".", "\\ERROR\\ERROR.TXT"), "./error/error.txt");

    // Each file goes into its own fixed subfolder; the archive keeps the quality suffix of the
    // data file name but is lower-cased.
    const Paths p = Paths::build("/Games/X/", "Ch-1.dat");
    EXPECT_EQ(p.settingsFile, "/Games/X/data/ch.ini");
    EXPECT_EQ(p.screenshotPrefix, "/Games/X/bmp/ch-");
    EXPECT_EQ(p.testLog, "/Games/X/test/test.txt");
    EXPECT_EQ(p.errorLog, "/Games/X/error/error.txt");
    EXPECT_EQ(p.savePrefix, "/Games/X/save/ch");
    EXPECT_EQ(p.archive, "/Games/X/data/ch-1.dat");
}

}  // namespace
}  // namespace ch
