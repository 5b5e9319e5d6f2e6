/*
 * Checks SettingsFile, an INI-style reader and editor working on text, and writeSettingsValue,
 * which sets one key in a file on disk. Reading matches section and key names in any case, stops
 * at the first match and falls back to the caller's default for missing keys, values without a
 * number, or damaged text. Writing changes only the bytes of the value it sets, adding the key or
 * the section when absent. On disk a save writes a temporary file that is then renamed into place,
 * and the tests check that each failure leaves the old file, its mode and the folder's other
 * contents as they were.
 */
#include "base/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace ch {
namespace {

// [Other] is skipped; within [ch] the spaces around key and value are trimmed, and of video and
// VIDEO the first wins, giving 3 rather than 4.
TEST(SettingsFileRead, FindsKeysWhateverTheirCaseAndTakesTheFirstOccurrence) {
    const SettingsFile file(
        "; written by hand\r\n"
        "[Other]\r\nVideo=9\r\n"
        "[ch]\r\n  video =  3  \r\nVIDEO=4\r\nMute=1\r\n"
        "[CH]\r\nMaxLevel=7\r\n");
    EXPECT_EQ(file.readInt("Ch", "Video", 0), 3);
    EXPECT_EQ(file.readInt("Ch", "Mute", 0), 1);
    // A second section of the same name is never reached.
    EXPECT_EQ(file.readInt("Ch", "MaxLevel", -5), -5);
    // The same key is read separately in another section.
    EXPECT_EQ(file.readInt("Other", "video", 0), 9);
}

TEST(SettingsFileRead, ValuesWithoutANumberGiveTheDefault) {
    struct Case {
        const char* value;
        int32_t expected;
    };
    // A leading number is read as far as it goes ("12abc" gives 12); no digit right after an
    // optional sign gives the default; values past the int32 range stop at its limits.
    const Case cases[] = {
        {"12", 12},
        {"-1", -1},
        {"+8", 8},
        {"12abc", 12},
        {"abc", 77},
        {"", 77},
        {"- 3", 77},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483648},
    };
    for (const Case& c : cases) {
        const SettingsFile file(std::string("[Ch]\nKey=") + c.value + "\n");
        EXPECT_EQ(file.readInt("Ch", "Key", 77), c.expected) << "value '" << c.value << "'";
    }
}

TEST(SettingsFileRead, DamagedFilesGiveDefaults) {
    std::string garbage;
    // Several kilobytes of arbitrary bytes must not yield the key.
    for (int i = 0; i < 4096; ++i) {
        garbage += static_cast<char>((i * 7919) & 0xFF);
    }
    // A 100000-character line before the key does not stop the reader, and a last line without a
    // line break is still read.
    const std::string overlong =
        "[Ch]\nComment=" + std::string(100000, 'x') + "\nWin=9";  // no final line break
    EXPECT_EQ(SettingsFile(garbage).readInt("Ch", "Win", 6), 6);
    EXPECT_EQ(SettingsFile("").readInt("Ch", "Win", 6), 6);
    EXPECT_EQ(SettingsFile(overlong).readInt("Ch", "Win", 6), 9);
    // The explicit length of 12 keeps a NUL byte right after the value inside the string, and the
    // value still reads as 7.
    EXPECT_EQ(SettingsFile(std::string("[Ch]\nWin=7\0\n", 12)).readInt("Ch", "Win", 6), 7);
    // A file that cannot be opened reads as empty, giving the default.
    EXPECT_EQ(SettingsFile::load("/nonexistent/folder/ch.ini").readInt("Ch", "Win", 6), 6);
}

TEST(SettingsFileWrite, ChangesOnlyTheValueItSets) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // The first case keeps the key's own spelling and the spaces before its value but drops the
    // trailing space, leaving the later win=9 and [Extra] alone; added lines use the file's own
    // line ending, CRLF or LF.
    const Case cases[] = {
        {"replaces the value of the first occurrence",
         "; comment\r\n[Ch]\r\nVideo=3\r\nWin = 6 \r\nwin=9\r\n\r\n[Extra]\r\nWin=1\r\n",
         "; comment\r\n[Ch]\r\nVideo=3\r\nWin = 8\r\nwin=9\r\n\r\n[Extra]\r\nWin=1\r\n"},
        {"adds a missing key at the end of its section, before the blank line",
         "[Ch]\r\nVideo=3\r\n\r\n[Extra]\r\nA=1\r\n", "[Ch]\r\nVideo=3\r\nWin=8\r\n\r\n[Extra]\r\nA=1\r\n"},
        {"adds a missing section at the end", "[Extra]\nA=1\n", "[Extra]\nA=1\n[Ch]\nWin=8\n"},
        {"ends an unfinished last line first", "[Ch]\nVideo=3", "[Ch]\nVideo=3\nWin=8\n"},
        {"writes a new file", "", "[Ch]\nWin=8\n"},
    };
    for (const Case& c : cases) {
        SettingsFile file(c.before);
        file.setValue("Ch", "Win", "8");
        EXPECT_EQ(file.text(), c.after) << c.name;
        // Reading back with upper-cased names shows the written key is found in any case.
        EXPECT_EQ(file.readInt("CH", "WIN", 0), 8) << c.name;
    }
}

TEST(SettingsFileWrite, KeepsEveryOtherByteOfADamagedFile) {
    std::string garbage = "[Ch]\nWin=6\n";
    for (int i = 0; i < 2048; ++i) {
        garbage += static_cast<char>((i * 131) & 0xFF);
    }
    SettingsFile file(garbage);
    file.setValue("Ch", "Win", "12");
    std::string expected = garbage;
    // Only the byte 6 becomes 12; every byte of the arbitrary tail after it must be unchanged.
    expected.replace(garbage.find("Win=6") + 4, 1, "12");
    EXPECT_EQ(file.text(), expected);
}

// Before each test a CRLF settings file is written into data/ under a fresh temporary folder.
class SettingsFileOnDisk : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::string path = dir.file("data/ch.ini");
    void SetUp() override { test::writeFile(path, "[Ch]\r\nInstall=12\r\nVideo=3\r\n[Setup]\r\nX=1\r\n"); }

    // Files left in the folder besides the settings file: a failed write must leave no temporary file.
    size_t otherFiles() const {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("data"))) {
            n += entry.path().filename() != "ch.ini" ? 1 : 0;
        }
        return n;
    }
};

TEST_F(SettingsFileOnDisk, WriteValueReplacesTheFileWithOnlyThatKeyChanged) {
    // The new key lands at the end of [Ch], before [Setup], with the file's CRLF endings.
    EXPECT_TRUE(writeSettingsValue(path, "Ch", "Win", "8"));
    EXPECT_EQ(test::readFile(path), "[Ch]\r\nInstall=12\r\nVideo=3\r\nWin=8\r\n[Setup]\r\nX=1\r\n");
    EXPECT_EQ(otherFiles(), 0u);
}

TEST_F(SettingsFileOnDisk, WriteIntoAMissingFolderFailsWithoutCreatingAnything) {
    // The write fails, and the missing folder is not created on the way.
    EXPECT_FALSE(writeSettingsValue(dir.file("missing/ch.ini"), "Ch", "Win", "8"));
    EXPECT_FALSE(test::pathExists(dir.file("missing")));
}

TEST_F(SettingsFileOnDisk, AFailedReplaceLeavesTheOldFileAndNoTemporaryFile) {
    // A folder standing where the file should be makes the final rename fail after the temporary file
    // was written.
    const std::string blocked = dir.file("data/blocked.ini");
    std::filesystem::create_directories(blocked + "/inside");
    EXPECT_FALSE(SettingsFile("[Ch]\nWin=8\n").save(blocked));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    // Read, the folder is a settings file that exists but cannot be read: defaults, and never rewritten.
    EXPECT_FALSE(SettingsFile::loadForUpdate(blocked).has_value());
    EXPECT_EQ(SettingsFile::load(blocked).readInt("Ch", "Win", 6), 6);
    EXPECT_FALSE(writeSettingsValue(blocked, "Ch", "Win", "8"));
    EXPECT_EQ(otherFiles(), 1u);  // only the folder itself
    EXPECT_EQ(test::readFile(path), "[Ch]\r\nInstall=12\r\nVideo=3\r\n[Setup]\r\nX=1\r\n");
}

TEST_F(SettingsFileOnDisk, AReadOnlyFolderLeavesTheOldFileIntact) {
    // The folder's mode is restored inside the lambda before it returns, so the temporary folder
    // can still be emptied and removed afterwards.
    const std::string outcome = test::runWhereFileModesBind(dir.path(), [&] {
        if (chmod(dir.file("data").c_str(), 0555) != 0) {
            return std::string("chmod failed");
        }
        const bool written = writeSettingsValue(path, "Ch", "Win", "8");
        chmod(dir.file("data").c_str(), 0755);
        return std::string(written ? "written" : "refused");
    });
    EXPECT_EQ(outcome, "refused");
    EXPECT_EQ(test::readFile(path), "[Ch]\r\nInstall=12\r\nVideo=3\r\n[Setup]\r\nX=1\r\n");
    EXPECT_EQ(otherFiles(), 0u) << "no temporary file left behind";
}

// A file with mode 0444 is refused even for a process that could write it anyway, and its mode is
// still 0444 afterwards.
TEST_F(SettingsFileOnDisk, AReadOnlyFileIsLeftAloneEvenByTheSuperuser) {
    const std::string before = test::readFile(path);
    chmod(path.c_str(), 0444);
    EXPECT_FALSE(writeSettingsValue(path, "Ch", "Win", "8"));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(test::readFile(path), before);
    EXPECT_EQ(otherFiles(), 0u) << "no temporary file left behind";
}

// The replaced file keeps mode 0600 instead of the mode a newly created file would get.
TEST_F(SettingsFileOnDisk, KeepsThePermissionsOfTheFile) {
    chmod(path.c_str(), 0600);
    EXPECT_TRUE(writeSettingsValue(path, "Ch", "Win", "8"));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace ch
