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

// The recorded demos are the same bytes on every build, and each holds one word per scripted tick: the
// pauses as zeros, then the end marker and zeros to the end of the file.
TEST(ContentDemos, RecordingsFollowTheirScriptsAndAreTheSameEveryTime) {
    const std::vector<DemoScript> scripts = readDemoScripts(CH_CONTENT_DIR);
    ASSERT_GE(scripts.size(), 2u);
    test::TempDir first;
    test::TempDir second;
    writeDemos(baseWithArchives(first), CH_CONTENT_DIR, scripts);
    writeDemos(baseWithArchives(second), CH_CONTENT_DIR, scripts);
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
            int scripted = 1;  // the tick after the last step, with every key up
            int pauses = 1;
            for (const DemoStep& step : script.steps) {
                scripted += step.ticks;
                pauses += step.keys.empty() ? step.ticks : 0;
            }
            EXPECT_EQ(marker - words.begin(), scripted);
            EXPECT_EQ(std::count(words.begin(), marker, 0u), pauses);
        }
    }
}

TEST(ContentDemos, ScriptMistakesNameTheirLine) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("demos"));
    test::writeFile(dir.file("demos/demo1.txt"), "level level1\nhold Up 5\nhold Jump 3\n");
    try {
        readDemoScripts(dir.path());
        FAIL() << "an unknown key was taken";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("demo1.txt:3"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace ch::content
