#include "demos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "content.h"
#include "support/temp_dir.h"

namespace ch::content {
namespace {

// A base folder holding the built archives, into which the demos are written.
std::string baseWithArchives(const test::TempDir& dir) {
    std::filesystem::create_directories(dir.file("data"));
    for (const char* name : {"ch.dat", "ch-1.dat"}) {
        test::writeFile(dir.file(std::string("data/") + name),
                        test::readFile(std::string(CH_BUILT_DATA_DIR) + "/" + name));
    }
    return dir.path();
}

std::vector<uint32_t> wordsOf(const std::string& bytes) {
    std::vector<uint32_t> words;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        words.push_back(getU32(reinterpret_cast<const uint8_t*>(bytes.data() + i)));
    }
    return words;
}

// The recorded demos are the same bytes on every build. Each is an attract demo: 30 to 90 seconds of level
// ticks of 55 ms, with the player never standing idle (no command at all) for more than two seconds, then
// the end marker and zeros to the end of the file.
TEST(ContentDemos, RecordingsAreTheSameEveryTimeAndKeepThePlayerBusy) {
    const std::vector<DemoScript> scripts = readDemoScripts(CH_CONTENT_DIR);
    ASSERT_GE(scripts.size(), 3u);
    test::TempDir first;
    test::TempDir second;
    writeDemos(baseWithArchives(first), CH_CONTENT_DIR, scripts);
    writeDemos(baseWithArchives(second), CH_CONTENT_DIR, scripts);
    constexpr long kTickMs = 55;
    for (const DemoScript& script : scripts) {
        for (const std::string suffix : {"", "-1"}) {
            const std::string name = "data/rec" + std::to_string(script.number) + suffix + ".cmd";
            SCOPED_TRACE(name);
            const std::string bytes = test::readFile(first.file(name));
            ASSERT_EQ(bytes.size(), 65536u);
            EXPECT_TRUE(bytes == test::readFile(second.file(name)));
            EXPECT_TRUE(
                test::pathExists(first.file("data/demo" + std::to_string(script.number) + suffix + ".lv")));

            const std::vector<uint32_t> words = wordsOf(bytes);
            const auto marker = std::find(words.begin(), words.end(), 0x80000000u);
            ASSERT_NE(marker, words.end());
            EXPECT_TRUE(std::all_of(marker + 1, words.end(), [](uint32_t w) { return w == 0; }));
            const long ms = (marker - words.begin()) * kTickMs;
            EXPECT_GE(ms, 30000);
            EXPECT_LE(ms, 90000);
            long idle = 0;
            long longestIdle = 0;
            for (auto word = words.begin(); word != marker; ++word) {
                idle = *word == 0 ? idle + 1 : 0;
                longestIdle = std::max(longestIdle, idle);
            }
            EXPECT_LE(longestIdle * kTickMs, 2000);
        }
    }
}

TEST(ContentDemos, ScriptMistakesNameTheirLine) {
    const struct {
        const char* script;
        const char* where;
    } cases[] = {
        {"level level1\nhold Up 5\nhold Jump 3\n", "demo1.txt:3"},
        {"go 3 4\nlevel level1\n", "demo1.txt:1"},
        {"level level1\nwait 0\n", "demo1.txt:2"},
        {"level level1\ngo 3\n", "demo1.txt:2"},
        {"level level1 level2\n", "demo1.txt:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        test::TempDir dir;
        std::filesystem::create_directories(dir.file("demos"));
        test::writeFile(dir.file("demos/demo1.txt"), c.script);
        try {
            readDemoScripts(dir.path());
            ADD_FAILURE() << "the mistake was taken";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
    }
}

// A demo that does not play as its script says stops the build, naming the line, rather than shipping a
// recording of a player lost in the level.
TEST(ContentDemos, APlayThatGoesWrongStopsTheRecording) {
    test::TempDir content;
    std::filesystem::create_directories(content.file("levels"));
    std::filesystem::create_directories(content.file("demos"));
    test::writeFile(content.file("levels/level1.lv"),
                    test::readFile(std::string(CH_CONTENT_DIR) + "/levels/level1.lv"));
    test::writeFile(content.file("demos/demo1.txt"), "level level1\ngo 14 28\nkill Q\n");
    test::TempDir base;
    try {
        writeDemos(baseWithArchives(base), content.path(), readDemoScripts(content.path()));
        ADD_FAILURE() << "the recording went on";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("demo1.txt:3"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace ch::content
