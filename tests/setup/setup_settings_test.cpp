/*
 * Tests how the setup program finds its settings file, how integer values are parsed, and how
 * settings are loaded and written back. Loading clamps or defaults each value. Writing rewrites
 * keys of the [Ch] section in place, keeps every other line and line ending, and appends missing
 * keys. Failed writes must throw GameError with the text "Unable to write to" and the path, and
 * must leave every file under the folder unchanged. Each file test works inside its own TempDir.
 */
#include "setup/setup_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "base/messages.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace ch {
namespace {

using test::pathExists;
using test::readFile;
using test::runWhereFileModesBind;
using test::TempDir;
using test::writeFile;

TEST(SetupPaths, SettingsFileLiesInTheDataFolderBesideTheProgram) {
    struct Case {
        std::string executable;
        std::string folder;
    };
    const Case cases[] = {
        {"/opt/Cinder Hold/Setup", "/opt/Cinder Hold/"},  // the folder's case and spaces are kept
        {"/Setup", "/"},
        {"Setup", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        // A folder keeps its trailing slash, while a bare program name gives "." without one.
        // settingsFilePath accepts both forms and inserts the slash itself.
        EXPECT_EQ(baseFolderOf(c.executable), c.folder);
    }
    // Both programs find the settings file through the same function.
    EXPECT_EQ(settingsFilePath("/opt/Cinder Hold/"), "/opt/Cinder Hold/data/ch.ini");
    EXPECT_EQ(settingsFilePath("."), "./data/ch.ini");
    // The running test program is found in the folder reported for it.
    const std::string folder = runningProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The folder is checked by finding this test program, setup_tests, in it.
    EXPECT_TRUE(pathExists(folder + "setup_tests"));
}

TEST(SetupParse, IntegerTexts) {
    struct Case {
        std::optional<std::string> text;
        int32_t expected;
    };
    constexpr int32_t kDefault = 77;
    // Decimal text with an optional sign must fit in 32 bits. Hexadecimal after 0x or 0X may take
    // any 32-bit pattern. Anything else, including trailing text, inner spaces, overflow, empty or
    // missing text, gives the default.
    const Case cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+7", 7},
        {"0", 0},
        {"0x0A", 10},
        {"0X1f", 31},
        {"0x7FFFFFFF", INT32_MAX},
        {"0xFFFFFFFF", -1},  // a 32-bit pattern
        {"0x100000000", kDefault},
        {"0x", kDefault},
        {"0xZZ", kDefault},
        {"0x1G", kDefault},
        {"abc", kDefault},
        {"", kDefault},
        {"-", kDefault},
        {"12abc", kDefault},
        {"1 2", kDefault},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", kDefault},
        {"-2147483649", kDefault},
        {std::nullopt, kDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("<missing>"));
        EXPECT_EQ(parseSettingInt(c.text, kDefault), c.expected);
    }
}

class SetupFileTest : public ::testing::Test {
  protected:
    // Only the data folder is created; each test decides whether the settings file exists.
    SetupFileTest() { std::filesystem::create_directories(dir_.file("data")); }
    std::string path() const { return settingsFilePath(dir_.path()); }

    TempDir dir_;
};

// Every case is loaded, then written back unchanged, as pressing "Ok" at once does.
TEST_F(SetupFileTest, LoadThenOkWritesTheNormalisedValues) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        SetupValues loaded;
        std::string written;
    };
    // The expected files show the rules. Keys that are missing are appended after the present
    // ones, in the fixed order Video, Quality, Mute, TypeMixing, MouseSpeed, Windowed, PanelIcons,
    // HurtCue, SmoothView. Video is clamped to -1..5 and MouseSpeed to 0..10. Quality 0 means high
    // quality, and any nonzero Mute counts as on. Names match in any case and keep their spelling.
    // Without a [Ch] section a new one is appended.
    const Case cases[] = {
        {"no file",
         std::nullopt,
         {3, true, false, 16, 5},
         "[Ch]\nVideo=3\nQuality=0\nMute=0\nTypeMixing=16\nMouseSpeed=5\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"empty section",
         "[Ch]\n",
         {3, true, false, 16, 5},
         "[Ch]\nVideo=3\nQuality=0\nMute=0\nTypeMixing=16\nMouseSpeed=5\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"quality 7",
         "[Ch]\nQuality=7\n",
         {3, false, false, 16, 5},
         "[Ch]\nQuality=1\nVideo=3\nMute=0\nTypeMixing=16\nMouseSpeed=5\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"quality 0",
         "[Ch]\nQuality=0\n",
         {3, true, false, 16, 5},
         "[Ch]\nQuality=0\nVideo=3\nMute=0\nTypeMixing=16\nMouseSpeed=5\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"mute 2",
         "[Ch]\nMute=2\n",
         {3, true, true, 16, 5},
         "[Ch]\nMute=1\nVideo=3\nQuality=0\nTypeMixing=16\nMouseSpeed=5\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"type mixing 8",
         "[Ch]\nTypeMixing=8\n",
         {3, true, false, 8, 5},
         "[Ch]\nTypeMixing=8\nVideo=3\nQuality=0\nMute=0\nMouseSpeed=5\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"video 9",
         "[Ch]\nVideo=9\n",
         {5, true, false, 16, 5},
         "[Ch]\nVideo=5\nQuality=0\nMute=0\nTypeMixing=16\nMouseSpeed=5\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"video -4",
         "[Ch]\nVideo=-4\n",
         {-1, true, false, 16, 5},
         "[Ch]\nVideo=-1\nQuality=0\nMute=0\nTypeMixing=16\nMouseSpeed=5\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"mouse speed 25",
         "[Ch]\nMouseSpeed=25\n",
         {3, true, false, 16, 10},
         "[Ch]\nMouseSpeed=10\nVideo=3\nQuality=0\nMute=0\nTypeMixing=16\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"mouse speed -3",
         "[Ch]\nMouseSpeed=-3\n",
         {3, true, false, 16, 0},
         "[Ch]\nMouseSpeed=0\nVideo=3\nQuality=0\nMute=0\nTypeMixing=16\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"hexadecimal",
         "[Ch]\nMouseSpeed=0x0A\nVideo=0X1\n",
         {1, true, false, 16, 10},
         "[Ch]\nMouseSpeed=10\nVideo=1\nQuality=0\nMute=0\nTypeMixing=16\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"garbage",
         "[Ch]\nVideo=abc\nTypeMixing=0xZZ\n",
         {3, true, false, 16, 5},
         "[Ch]\nVideo=3\nTypeMixing=16\nQuality=0\nMute=0\nMouseSpeed=5\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"empty value",
         "[Ch]\nVideo=\n",
         {3, true, false, 16, 5},
         "[Ch]\nVideo=3\nQuality=0\nMute=0\nTypeMixing=16\nMouseSpeed=5\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"names in another case",
         "[ch]\nVIDEO = 1\nmute=1\n",
         {1, true, true, 16, 5},
         "[ch]\nVIDEO = 1\nmute=1\nQuality=0\nTypeMixing=16\nMouseSpeed=5\nWindowed=0\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"keys of another section",
         "[Game]\nVideo=1\nMute=1\n",
         {3, true, false, 16, 5},
         "[Game]\nVideo=1\nMute=1\n[Ch]\nVideo=3\nQuality=0\nMute=0\nTypeMixing=16\nMouseSpeed=5\n"
         "Windowed=0\nPanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"windowed",
         "[Ch]\nWindowed=1\n",
         {3, true, false, 16, 5, true},
         "[Ch]\nWindowed=1\nVideo=3\nQuality=0\nMute=0\nTypeMixing=16\nMouseSpeed=5\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        // A switch of the extras is on only at 1.
        {"windowed 2",
         "[Ch]\nWindowed=2\n",
         {3, true, false, 16, 5, false},
         "[Ch]\nWindowed=0\nVideo=3\nQuality=0\nMute=0\nTypeMixing=16\nMouseSpeed=5\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
        {"windowed -1",
         "[Ch]\nWindowed=-1\n",
         {3, true, false, 16, 5, false},
         "[Ch]\nWindowed=0\nVideo=3\nQuality=0\nMute=0\nTypeMixing=16\nMouseSpeed=5\n"
         "PanelIcons=0\nHurtCue=0\nSmoothView=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the last case's file keeps the "no file" case and every other case from seeing
        // a file left over.
        std::filesystem::remove(path());
        if (c.file) {
            writeFile(path(), *c.file);
        }
        const SetupValues loaded = loadSetupValues(path());
        EXPECT_EQ(loaded.video, c.loaded.video);
        EXPECT_EQ(loaded.highQuality, c.loaded.highQuality);
        EXPECT_EQ(loaded.mute, c.loaded.mute);
        EXPECT_EQ(loaded.typeMixing, c.loaded.typeMixing);
        EXPECT_EQ(loaded.mouseSpeed, c.loaded.mouseSpeed);
        EXPECT_EQ(loaded.windowed, c.loaded.windowed);
        // Saving the loaded values untouched stands for pressing "Ok" at once, so the written text
        // is the normalised form.
        saveSetupValues(path(), loaded);
        EXPECT_EQ(readFile(path()), c.written);
    }
}

TEST_F(SetupFileTest, OkKeepsEveryOtherLineOfTheFile) {
    // The CRLF endings, the comment, and the unknown keys Install and Win must all survive the
    // save. So must the keys of [Game] and [Other].
    const std::string before =
        "; written by hand\r\n"
        "[Game]\r\n"
        "Video=2\r\n"
        "\r\n"
        "[Ch]\r\n"
        "Install=12\r\n"
        "Video = 0\r\n"
        "Win=6\r\n"
        "Mute=1\r\n"
        "\r\n"
        "[Other]\r\n"
        "MouseSpeed=9\r\n";
    writeFile(path(), before);
    SetupValues values = loadSetupValues(path());
    EXPECT_EQ(values.video, 0);
    EXPECT_TRUE(values.mute);
    EXPECT_EQ(values.mouseSpeed, 5);  // the key of [Other] is not ours

    values.video = 4;
    values.mute = false;
    values.mouseSpeed = 7;
    values.windowed = true;
    values.hurtCue = true;
    saveSetupValues(path(), values);
    // Present keys are rewritten where they stand, keeping their spacing, as in "Video = 4".
    // Missing ones go at the end of [Ch], before its blank line, with the file's CRLF endings.
    EXPECT_EQ(readFile(path()),
              "; written by hand\r\n"
              "[Game]\r\n"
              "Video=2\r\n"
              "\r\n"
              "[Ch]\r\n"
              "Install=12\r\n"
              "Video = 4\r\n"
              "Win=6\r\n"
              "Mute=0\r\n"
              "Quality=0\r\n"
              "TypeMixing=16\r\n"
              "MouseSpeed=7\r\n"
              "Windowed=1\r\n"
              "PanelIcons=0\r\n"
              "HurtCue=1\r\n"
              "SmoothView=0\r\n"
              "\r\n"
              "[Other]\r\n"
              "MouseSpeed=9\r\n");
    // Loading the saved file must give back exactly the values that were saved.
    EXPECT_EQ(loadSetupValues(path()), values);
}

// Every file under a folder with its bytes, to show that a failed write changed nothing.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    // Folders are recorded too, as "<folder>", so creating or removing one also changes the
    // snapshot.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        files[entry.path().string()] = entry.is_regular_file() ? readFile(entry.path().string()) : "<folder>";
    }
    return files;
}

using Prepare = std::function<void(const TempDir&)>;

// The prepare callback sets up the temporary folder. Saving there must then throw the GameError
// with the path in its text and leave the snapshot as it was.
void expectUnableToWrite(const Prepare& prepare) {
    TempDir dir;
    prepare(dir);
    const std::string path = settingsFilePath(dir.path());
    const auto before = snapshot(dir.path());
    SetupValues values;
    values.video = 5;
    try {
        saveSetupValues(path, values);
        // Reaching this line means saveSetupValues returned without throwing.
        ADD_FAILURE() << "the write succeeded";
    } catch (const GameError& error) {
        EXPECT_EQ(error.text(), "Unable to write to " + path);
    }
    EXPECT_EQ(snapshot(dir.path()), before);
    // Give the folder back to its owner, so that it can be removed.
    std::error_code ignored;
    // The error_code overload keeps a missing data folder, as in the first case, from throwing
    // here.
    std::filesystem::permissions(dir.file("data"), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
}

TEST(SetupWrite, MissingFolderReadOnlyFileOrFolderInPlaceOfTheFileFails) {
    {
        SCOPED_TRACE("no data folder");
        // Nothing is prepared, so the data folder the settings file needs is absent.
        expectUnableToWrite([](const TempDir&) {});
    }
    {
        // Its owner's choice holds for everyone, root included.
        SCOPED_TRACE("a read-only file");
        expectUnableToWrite([](const TempDir& dir) {
            writeFile(dir.file("data/ch.ini"), "[Ch]\nVideo=1\nInstall=12\n");
            // A file at 0444 has no write bit for anyone.
            ASSERT_EQ(chmod(dir.file("data/ch.ini").c_str(), 0444), 0);
        });
    }
    {
        SCOPED_TRACE("the settings file is a folder");
        expectUnableToWrite([](const TempDir& dir) {
            // A folder stands where the settings file should be.
            std::filesystem::create_directories(dir.file("data/ch.ini"));
            // Reading it gives the defaults, as any unreadable file does.
            EXPECT_EQ(loadSetupValues(settingsFilePath(dir.path())), SetupValues());
        });
    }
}

TEST(SetupWrite, FileModesThatForbidTheWriteFail) {
    // The target is a path inside the temporary folder. Its mode is applied before the save and
    // restore is put back after it.
    struct Case {
        const char* name;
        const char* target;
        mode_t mode;
        mode_t restore;
    };
    const Case cases[] = {
        {"read-only file", "data/ch.ini", 0444, 0644},
        {"read-only data folder", "data", 0555, 0755},
        {"unreadable file", "data/ch.ini", 0200, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("data/ch.ini"), "[Ch]\nVideo=1\nInstall=12\n");
        const std::string path = settingsFilePath(dir.path());
        const auto before = snapshot(dir.path());
        // The string the callback returns becomes the outcome. It is either the GameError text,
        // "the write succeeded", or "chmod failed" when the mode could not be applied.
        const std::string outcome = runWhereFileModesBind(dir.path(), [&] {
            if (chmod(dir.file(c.target).c_str(), c.mode) != 0) {
                return std::string("chmod failed");
            }
            std::string result = "the write succeeded";
            SetupValues values;
            values.video = 5;
            try {
                saveSetupValues(path, values);
            } catch (const GameError& error) {
                result = error.text();
            }
            // Restoring the mode inside the callback lets the snapshot after it read the file
            // again; a file at 0200 could not be read otherwise.
            chmod(dir.file(c.target).c_str(), c.restore);
            return result;
        });
        EXPECT_EQ(outcome, "Unable to write to " + path);
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

}  // namespace
}  // namespace ch
