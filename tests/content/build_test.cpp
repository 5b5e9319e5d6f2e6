#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "content.h"
#include "formats/archive.h"
#include "formats/flic.h"
#include "formats/loaders.h"
#include "support/temp_dir.h"

namespace ch::content {
namespace {

std::vector<ManifestLine> gameManifest() {
    return readManifest(std::string(CH_CONTENT_DIR) + "/manifest.txt");
}

ArchiveContent buildVariant(int quality) {
    BuildOptions options;
    options.quality = quality;
    options.textureSize = quality == 0 ? 128 : 64;
    options.contentFolder = CH_CONTENT_DIR;
    return buildArchive(gameManifest(), options);
}

TEST(ContentBuild, TheSameSourcesGiveTheSameBytes) {
    const ArchiveContent first = buildVariant(1);
    const ArchiveContent second = buildVariant(1);
    ASSERT_EQ(first.entries().size(), second.entries().size());
    for (size_t i = 0; i < first.entries().size(); ++i) {
        EXPECT_EQ(first.entries()[i].name, second.entries()[i].name);
        EXPECT_TRUE(first.entries()[i].bytes == second.entries()[i].bytes)
            << windows1251ToUtf8(first.entries()[i].name);
    }
}

// Every resource the program asks for by a fixed name is in both archives and loads through the game's
// own loaders.
TEST(ContentBuild, EveryNameTheProgramAsksForLoadsInBothVariants) {
    const std::vector<std::string> sprites = {"FONT1",
                                              "FONT2",
                                              utf8ToWindows1251("ЗАСТАВКА_СПР"),
                                              "MENU_SP",
                                              "CURSOR_SP",
                                              "HELP.SPR",
                                              "WAITMSG.SPR",
                                              utf8ToWindows1251("КПОТОЛОК3"),
                                              utf8ToWindows1251("КПОЛ3")};
    const std::vector<std::string> flics = {"KSTE2"};
    for (const int quality : {0, 1}) {
        test::TempDir dir;
        const ArchiveContent content = buildVariant(quality);
        std::vector<ArchiveItem> items;
        for (const auto& entry : content.entries()) {
            items.push_back({entry.name, entry.bytes});
        }
        const ErrorLog log;
        WriteArchive(log, dir.file("ch.dat"), items);
        BlockAllocator blocks(log);
        ResourceArchive archive(blocks, log, dir.file("ch.dat"));

        const uint8_t* palette = LoadPalette(archive, "GAMEP1");
        ASSERT_NE(palette, nullptr);
        for (const std::string& name : sprites) {
            SCOPED_TRACE(windows1251ToUtf8(name) + " quality " + std::to_string(quality));
            const Image* image = LoadSprite(archive, PixelFormat::Rgb565, name);
            ASSERT_NE(image, nullptr);
            EXPECT_GT(image->width, 0);
            EXPECT_GT(image->height, 0);
        }
        for (const std::string& name : flics) {
            SCOPED_TRACE(name + " quality " + std::to_string(quality));
            const Flic* flic = LoadFlic(archive, PixelFormat::Rgb565, name);
            ASSERT_NE(flic, nullptr);
            EXPECT_GE(flic->frameCount, 2);
        }
        archive.ReleaseAll();
    }
}

TEST(ContentManifest, MistakesNameTheirLine) {
    test::TempDir dir;
    test::writeFile(dir.file("manifest.txt"), "# a comment\nGAMEP1 palette\n");
    try {
        readManifest(dir.file("manifest.txt"));
        FAIL() << "a line without a generator was accepted";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find(":2:"), std::string::npos) << e.what();
    }
    test::writeFile(dir.file("manifest.txt"), "A palette nothing\n");
    BuildOptions options;
    EXPECT_THROW(buildArchive(readManifest(dir.file("manifest.txt")), options), ContentError);
}

}  // namespace
}  // namespace ch::content
