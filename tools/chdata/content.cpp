/*
 * Builds a content archive from a text manifest, where each line names an entry, a kind, a
 * generator and key=value parameters. readManifest parses the manifest and follows include lines
 * into files of the same folder. buildArchive registers every generator group, then runs each
 * line's generator in manifest order and stores the returned bytes under the line's name. Because
 * each generator is also handed the archive built so far, a line can read only entries made by
 * earlier lines. makeLevelFiles separately turns the .lv sources into level files scaled to the
 * chosen texture size.
 */
#include "content.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/codepage.h"

namespace ch::content {

// Throws when the key is absent, so this overload is for required parameters; the two-argument
// overload gives a default instead.
std::string ManifestLine::text(const std::string& key) const {
    const auto it = params.find(key);
    if (it == params.end()) {
        throw ContentError("manifest line " + std::to_string(lineNumber) + ": missing parameter " + key);
    }
    return it->second;
}

std::string ManifestLine::text(const std::string& key, const std::string& fallback) const {
    const auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

int ManifestLine::number(const std::string& key, int fallback) const {
    const auto it = params.find(key);
    if (it == params.end()) {
        return fallback;
    }
    try {
        // Base 0 lets the value carry a prefix: "0x1F" reads as 31 and "017" as octal 15.
        return std::stoi(it->second, nullptr, 0);
    } catch (const std::exception&) {
        throw ContentError("manifest line " + std::to_string(lineNumber) + ": " + key + " is not a number");
    }
}

std::vector<ManifestLine> readManifest(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw ContentError("cannot read the manifest " + path);
    }
    std::vector<ManifestLine> lines;
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // Everything from the first '#' is dropped, so a line holding only a comment or spaces
        // yields no name and is skipped below.
        const size_t hash = raw.find('#');
        if (hash != std::string::npos) {
            raw.resize(hash);
        }
        std::istringstream words(raw);
        ManifestLine line;
        line.lineNumber = number;
        if (!(words >> line.name)) {
            continue;
        }
        // "include <file>" reads another manifest of the same folder in place of the line.
        if (line.name == "include") {
            std::string file;
            if (!(words >> file)) {
                throw ContentError(path + ":" + std::to_string(number) + ": include without a file");
            }
            const size_t slash = path.find_last_of('/');
            // Only '/' counts as a separator, so the included file is looked up next to this
            // manifest; with no '/' it is relative to the working folder.
            const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
            // Included lines keep the line numbers of their own file, so error messages from later
            // steps point into that file.
            for (ManifestLine& included : readManifest(folder + file)) {
                lines.push_back(std::move(included));
            }
            continue;
        }
        if (!(words >> line.kind >> line.generator)) {
            throw ContentError(path + ":" + std::to_string(number) + ": expected name, kind and generator");
        }
        // Converted only after kind and generator are read, so names match archive keys and error
        // text converts them back with windows1251ToUtf8.
        line.name = utf8ToWindows1251(line.name);
        std::string word;
        while (words >> word) {
            const size_t equals = word.find('=');
            if (equals == std::string::npos || equals == 0) {
                throw ContentError(path + ":" + std::to_string(number) + ": parameter without '=': " + word);
            }
            // A repeated key keeps its last value, and "key=" is allowed and stores an empty
            // value.
            line.params[word.substr(0, equals)] = word.substr(equals + 1);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void ArchiveContent::add(const std::string& name, std::vector<uint8_t> bytes) {
    if (has(name)) {
        throw ContentError("the entry " + windows1251ToUtf8(name) + " is made twice");
    }
    // index_ holds each entry's position in entries_, so entries keep the order they were made
    // while lookups go by name.
    index_[name] = entries_.size();
    entries_.push_back({name, std::move(bytes)});
}

const std::vector<uint8_t>& ArchiveContent::get(const std::string& name) const {
    const auto it = index_.find(name);
    if (it == index_.end()) {
        throw ContentError("the entry " + windows1251ToUtf8(name) + " is needed before it is made");
    }
    return entries_[it->second].bytes;
}

void GeneratorRegistry::add(const std::string& name, Generator generator) {
    generators_[name] = std::move(generator);
}

const Generator& GeneratorRegistry::find(const std::string& name, int lineNumber) const {
    const auto it = generators_.find(name);
    if (it == generators_.end()) {
        throw ContentError("manifest line " + std::to_string(lineNumber) + ": no generator called " + name);
    }
    return it->second;
}

std::vector<LevelFile> makeLevelFiles(const BuildOptions& options) {
    constexpr int kCellSide = 1024;
    const std::filesystem::path folder = std::filesystem::path(options.contentFolder) / "levels";
    std::vector<std::filesystem::path> sources;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".lv") {
            sources.push_back(entry.path());
        }
    }
    // Sorted, so the build does not depend on the order the folder lists its files in.
    std::sort(sources.begin(), sources.end());
    // Integer division: a textureSize of 256 gives "4", which replaces every $S in the level text.
    const std::string scale = std::to_string(kCellSide / options.textureSize);
    // Quality 0 keeps the source name, while quality 3 turns "castle.lv" into "castle-3.lv".
    const std::string suffix = options.quality == 0 ? "" : "-" + std::to_string(options.quality);
    std::vector<LevelFile> files;
    for (const auto& source : sources) {
        std::ifstream in(source, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The search resumes at the start of the inserted digits, which cannot contain "$S", so it
        // never loops on its own output.
        for (size_t at = text.find("$S"); at != std::string::npos; at = text.find("$S", at)) {
            text.replace(at, 2, scale);
        }
        files.push_back({source.stem().string() + suffix + ".lv", utf8ToWindows1251(text)});
    }
    return files;
}

ArchiveContent buildArchive(const std::vector<ManifestLine>& manifest, const BuildOptions& options) {
    GeneratorRegistry registry;
    registerPaletteGenerators(registry);
    registerFontGenerators(registry);
    registerScreenGenerators(registry);
    registerTextureGenerators(registry);
    // add overwrites an existing name, so when two groups register the same generator name, the
    // later call here wins.
    registerDecorationGenerators(registry);
    registerSoundGenerators(registry);
    registerWeaponGenerators(registry);
    registerMonsterGenerators(registry);
    ArchiveContent archive;
    for (const ManifestLine& line : manifest) {
        // The generator runs before add, so it sees the archive without its own entry, and a
        // duplicate name is caught only after its bytes are made.
        archive.add(line.name, registry.find(line.generator, line.lineNumber)(line, options, archive));
    }
    return archive;
}

}  // namespace ch::content
