// chdata: makes the game's data from the sources in content/, and shows what an archive holds.
//
//   chdata build <base folder> [--content <folder>]   both archives, the settings file, the track table,
//                                                      the music tracks
//   chdata list <archive>                              names, kinds and sizes
//   chdata export <archive> <name> <file>              a picture, a flic's frames or a palette as PNG, a
//                                                      sound as a wave file
//   chdata sheet <archive> <file.png>                  every picture of the archive on one contact sheet
//   chdata runs <base folder> [--content <folder>]      writes the level files again over built data and
//                                                      records the levels' scripted runs, telling where
//                                                      the player is after each line of their scripts
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/little_endian.h"
#include "base/messages.h"
#include "content.h"
#include "demos.h"
#include "formats/archive.h"
#include "music.h"
#include "runs.h"
#include "shell/settings.h"

#ifndef CH_CONTENT_DIR
#define CH_CONTENT_DIR "content"
#endif

namespace ch::content {
namespace {

bool fileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

void writeIfMissing(const std::string& path, const std::string& text) {
    if (fileExists(path)) {
        return;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        throw ContentError("cannot write " + path);
    }
}

// The settings a fresh installation starts with; "Install" 12 marks it as set up.
// The settings a new installation starts with; "MaxDemo" is the number of demos shipped.
std::string defaultSettings(int levelCount, int demoCount) {
    return "[Ch]\r\nInstall=12\r\nVideo=1\r\nQuality=0\r\nMouseSpeed=5\r\nWin=32\r\nMute=0\r\nTypeMixing="
           "0\r\n"
           "MaxLevel=" +
           std::to_string(levelCount) + "\r\nMaxDemo=" + std::to_string(demoCount) +
           "\r\nVolumeMusic=1\r\nDebug=0\r\n";
}

// The campaign's levels: content/levels/level1.lv, level2.lv, ... without gaps.
int countLevels(const std::string& contentFolder) {
    int n = 0;
    while (fileExists(contentFolder + "/levels/level" + std::to_string(n + 1) + ".lv")) {
        ++n;
    }
    return n;
}

// Entry n plays disc track n + 1 from its start to the start of the next track.
std::string defaultTrackTable() {
    std::string text;
    for (int n = 0; n <= 10; ++n) {
        text += std::to_string(n + 1) + " 0 0 " + std::to_string(n + 2) + " 0 0\r\n";
    }
    return text;
}

// The level, test and demo-source project files of both variants.
void writeLevelFiles(const std::string& folder, const std::string& contentFolder) {
    for (const int quality : {0, 1}) {
        BuildOptions options;
        options.quality = quality;
        options.textureSize = quality == 0 ? 128 : 64;
        options.contentFolder = contentFolder;
        for (const LevelFile& level : makeLevelFiles(options)) {
            std::ofstream out(gamePath(folder, "DATA\\" + level.name), std::ios::binary);
            out << level.text;
            if (!out) {
                throw ContentError("cannot write the level " + level.name);
            }
        }
    }
}

int build(const std::string& base, const std::string& contentFolder) {
    const std::string folder = base.empty() || base.back() == '/' ? base : base + "/";
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "data").c_str(), 0755);
    const std::vector<ManifestLine> manifest = readManifest(contentFolder + "/manifest.txt");
    const ErrorLog log;
    for (const int quality : {0, 1}) {
        BuildOptions options;
        options.quality = quality;
        options.textureSize = quality == 0 ? 128 : 64;
        options.contentFolder = contentFolder;
        const ArchiveContent archive = buildArchive(manifest, options);
        std::vector<ArchiveItem> items;
        for (const auto& entry : archive.entries()) {
            items.push_back({entry.name, entry.bytes});
        }
        const std::string name = quality == 0 ? "Ch.dat" : "Ch-" + std::to_string(quality) + ".dat";
        WriteArchive(log, gamePath(folder, "DATA\\" + name), items);
        std::printf("%s: %zu entries\n", gamePath(folder, "DATA\\" + name).c_str(), items.size());
    }
    writeLevelFiles(folder, contentFolder);
    const std::vector<DemoScript> scripts = readDemoScripts(contentFolder);
    const int levelCount = countLevels(contentFolder);
    writeIfMissing(gamePath(folder, "data\\Ch.ini"),
                   defaultSettings(levelCount, static_cast<int>(scripts.size())));
    // Demos are recorded by playing the game over the archives just written.
    for (const std::string& file : writeDemos(folder, contentFolder, scripts)) {
        std::printf("%s\n", file.c_str());
    }
    // The recorded runs play the levels just written from start to exit: a level that cannot be finished
    // stops the build here.
    const std::vector<RunScript> runs = readRunScripts(contentFolder);
    if (static_cast<int>(runs.size()) != levelCount) {
        throw ContentError("the campaign has " + std::to_string(levelCount) + " levels but " +
                           std::to_string(runs.size()) + " recorded runs in runs/: every level needs one");
    }
    for (const std::string& file : recordRuns(folder, runs, false)) {
        std::printf("%s\n", file.c_str());
    }
    writeIfMissing(gamePath(folder, "cd.dat"), defaultTrackTable());
    for (const std::string& track : writeMusicTracks(folder)) {
        std::printf("%s\n", track.c_str());
    }
    return 0;
}

// What an entry holds, told from its bytes alone.
std::string kindOf(const std::vector<uint8_t>& bytes) {
    if (bytes.size() == 768) {
        return "palette";
    }
    if (bytes.size() == 90112) {
        return "light";
    }
    if (bytes.size() >= 12 && bytes[0] == 'R' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == 'F') {
        return "sound";
    }
    if (bytes.size() >= 18) {
        const int w = getS16(bytes.data());
        const int h = getS16(bytes.data() + 2);
        const int32_t count = getS32(bytes.data() + 10);
        if (w > 0 && h > 0 && count == w * h * 2 && bytes.size() == 18 + static_cast<size_t>(count)) {
            return "sprite";
        }
    }
    if (bytes.size() >= 12) {
        const int frames = getS16(bytes.data() + 4);
        if (frames > 0 && bytes.size() >= 12 + static_cast<size_t>(frames) * 10 + 18) {
            return "flic";
        }
    }
    return "data";
}

std::vector<uint8_t> readEntry(ResourceArchive& archive, const std::string& name) {
    const int32_t index = archive.IndexOf(name);
    const auto* data = static_cast<const uint8_t*>(archive.Get(name));
    return std::vector<uint8_t>(data, data + archive.entry(index).size);
}

// The pictures of an entry: one for a sprite, one per frame for a flic, swatches for a palette.
std::vector<Picture> picturesOf(const std::vector<uint8_t>& bytes) {
    const std::string kind = kindOf(bytes);
    std::vector<Picture> pictures;
    if (kind == "sprite") {
        pictures.push_back(decodeSprite(bytes, false));
    } else if (kind == "flic") {
        const int frames = getS16(bytes.data() + 4);
        size_t at = 12 + static_cast<size_t>(frames) * 10;
        for (int i = 0; i < frames && at + 18 <= bytes.size(); ++i) {
            const std::span<const uint8_t> rest(bytes.data() + at, bytes.size() - at);
            // Square opaque flic frames are wall sides, stored a column per row.
            pictures.push_back(decodeSprite(rest, true));
            at += 18 + static_cast<size_t>(getS32(bytes.data() + at + 10));
        }
    } else if (kind == "palette") {
        Picture swatches(128, 128);
        for (int i = 0; i < 256; ++i) {
            const uint32_t colour = argb(bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    swatches.at((i % 16) * 8 + x, (i / 16) * 8 + y) = colour;
                }
            }
        }
        pictures.push_back(swatches);
    }
    return pictures;
}

// Pictures side by side on a dark checkerboard (so transparency shows), wrapping at maxWidth.
Picture contactSheet(const std::vector<Picture>& pictures, int maxWidth) {
    constexpr int kGap = 4;
    int x = kGap;
    int y = kGap;
    int rowHeight = 0;
    int width = 0;
    std::vector<std::pair<int, int>> places;
    for (const Picture& p : pictures) {
        if (x + p.width() + kGap > maxWidth && x > kGap) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        places.emplace_back(x, y);
        x += p.width() + kGap;
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, p.height());
    }
    Picture sheet(std::max(width, 1), y + rowHeight + kGap);
    for (int py = 0; py < sheet.height(); ++py) {
        for (int px = 0; px < sheet.width(); ++px) {
            sheet.at(px, py) = ((px / 8 + py / 8) % 2) != 0 ? argb(40, 40, 48) : argb(24, 24, 30);
        }
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        for (int py = 0; py < p.height(); ++py) {
            for (int px = 0; px < p.width(); ++px) {
                if (!isTransparent(p.at(px, py))) {
                    sheet.at(places[i].first + px, places[i].second + py) = p.at(px, py);
                }
            }
        }
    }
    return sheet;
}

int list(const std::string& path) {
    const ErrorLog log;
    BlockAllocator blocks(log);
    ResourceArchive archive(blocks, log, path);
    for (int32_t i = 0; i < archive.count(); ++i) {
        const ResourceEntry& entry = archive.entry(i);
        const std::vector<uint8_t> bytes = readEntry(archive, entry.name);
        std::printf("%-20s %-8s %8d\n", windows1251ToUtf8(entry.name).c_str(), kindOf(bytes).c_str(),
                    entry.size);
        archive.ReleaseAll();
    }
    return 0;
}

// A sound is written as it is stored, a wave file; pictures, flics and palettes as PNG.
int exportEntry(const std::string& path, const std::string& utf8Name, const std::string& file) {
    const ErrorLog log;
    BlockAllocator blocks(log);
    ResourceArchive archive(blocks, log, path);
    const std::vector<uint8_t> bytes = readEntry(archive, utf8ToWindows1251(utf8Name));
    if (kindOf(bytes) == "sound") {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        return 0;
    }
    const std::vector<Picture> pictures = picturesOf(bytes);
    if (pictures.empty()) {
        std::fprintf(stderr, "%s is not a picture, a flic, a palette or a sound\n", utf8Name.c_str());
        return 1;
    }
    return writePng(file, pictures.size() == 1 ? pictures[0] : contactSheet(pictures, 1024)) ? 0 : 1;
}

int sheet(const std::string& path, const std::string& png) {
    const ErrorLog log;
    BlockAllocator blocks(log);
    ResourceArchive archive(blocks, log, path);
    std::vector<Picture> all;
    for (int32_t i = 0; i < archive.count(); ++i) {
        for (Picture& p : picturesOf(readEntry(archive, archive.entry(i).name))) {
            all.push_back(std::move(p));
        }
        archive.ReleaseAll();
    }
    return writePng(png, contactSheet(all, 1400)) ? 0 : 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: chdata build <base folder> [--content <folder>]\n"
                 "       chdata list <archive>\n"
                 "       chdata export <archive> <name> <file.png | file.wav>\n"
                 "       chdata sheet <archive> <file.png>\n"
                 "       chdata runs <base folder> [--content <folder>]\n"
                 "       chdata demos <base folder> [--content <folder>]\n");
    return 2;
}

}  // namespace
}  // namespace ch::content

int main(int argc, char** argv) {
    using namespace ch::content;
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 2 && args[0] == "build") {
            std::string contentFolder = CH_CONTENT_DIR;
            if (args.size() == 4 && args[2] == "--content") {
                contentFolder = args[3];
            } else if (args.size() != 2) {
                return usage();
            }
            return build(args[1], contentFolder);
        }
        if (args.size() >= 2 && (args[0] == "runs" || args[0] == "demos")) {
            std::string contentFolder = CH_CONTENT_DIR;
            if (args.size() == 4 && args[2] == "--content") {
                contentFolder = args[3];
            } else if (args.size() != 2) {
                return usage();
            }
            const std::string base = args[1].back() == '/' ? args[1] : args[1] + "/";
            // Level files are quick to write: a level being made is tried without building the archives.
            writeLevelFiles(base, contentFolder);
            if (args[0] == "runs") {
                recordRuns(base, readRunScripts(contentFolder), true);
            } else {
                writeDemos(base, contentFolder, readDemoScripts(contentFolder), true);
            }
            return 0;
        }
        if (args.size() == 2 && args[0] == "list") {
            return list(args[1]);
        }
        if (args.size() == 4 && args[0] == "export") {
            return exportEntry(args[1], args[2], args[3]);
        }
        if (args.size() == 3 && args[0] == "sheet") {
            return sheet(args[1], args[2]);
        }
        return usage();
    } catch (const ch::GameError& e) {
        std::fprintf(stderr, "chdata: %s\n", ch::windows1251ToUtf8(e.text()).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chdata: %s\n", e.what());
    }
    return 1;
}
