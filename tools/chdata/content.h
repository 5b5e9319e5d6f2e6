#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture.h"

namespace ch::content {

// What differs between the two data variants: quality 0 has 128 x 128 textures, quality 1 64 x 64.
struct BuildOptions {
    int quality = 1;
    int textureSize = 64;
    std::string contentFolder;  // the sources: manifest, level projects, scripts
};

// One line of the manifest: the entry's name (Windows-1251 bytes), its kind, the generator that makes it
// and the generator's parameters (key=value words).
struct ManifestLine {
    std::string name;
    std::string kind;
    std::string generator;
    std::map<std::string, std::string> params;
    int lineNumber = 0;

    // A parameter's text; a missing one without a default stops the build with the line number.
    std::string text(const std::string& key) const;
    std::string text(const std::string& key, const std::string& fallback) const;
    int number(const std::string& key, int fallback) const;
};

// Reads the manifest (UTF-8 text; '#' starts a comment; "include <file>" reads another manifest of the same
// folder at that place). Names are turned into Windows-1251 bytes.
std::vector<ManifestLine> readManifest(const std::string& path);

// The archive under construction; generators can read the entries made before theirs.
class ArchiveContent {
  public:
    void add(const std::string& name, std::vector<uint8_t> bytes);
    bool has(const std::string& name) const { return index_.count(name) != 0; }
    const std::vector<uint8_t>& get(const std::string& name) const;
    struct Entry {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Entry>& entries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
    std::map<std::string, size_t> index_;
};

using Generator =
    std::function<std::vector<uint8_t>(const ManifestLine&, const BuildOptions&, const ArchiveContent&)>;

// Generators by the name the manifest uses.
class GeneratorRegistry {
  public:
    void add(const std::string& name, Generator generator);
    const Generator& find(const std::string& name, int lineNumber) const;

  private:
    std::map<std::string, Generator> generators_;
};

// The generator families; each registers its generators.
void registerPaletteGenerators(GeneratorRegistry& registry);
void registerFontGenerators(GeneratorRegistry& registry);
void registerScreenGenerators(GeneratorRegistry& registry);
void registerTextureGenerators(GeneratorRegistry& registry);
void registerDecorationGenerators(GeneratorRegistry& registry);
void registerSoundGenerators(GeneratorRegistry& registry);
void registerWeaponGenerators(GeneratorRegistry& registry);
void registerMonsterGenerators(GeneratorRegistry& registry);

// The frame of a weapon's hand flic at which its shot leaves (weapon: poleaxe, gun, axe, machinegun, staff).
int weaponFireFrame(const std::string& weapon);
// The frame of a monster's attack flic (in each direction) at which its blow lands or its shot leaves
// (monster: brute, caster, skirmisher, guard, turret).
int monsterFireFrame(const std::string& monster);

// The level project files of content/levels for one variant: the file name as the game opens it
// ("level1.lv" for quality 0, "level1-1.lv" for quality 1) and its Windows-1251 text, with "$S" replaced by
// the texture scale (world units per texel of that variant's textures).
struct LevelFile {
    std::string name;
    std::string text;
};
std::vector<LevelFile> makeLevelFiles(const BuildOptions& options);

// Builds one archive's entries from the manifest.
ArchiveContent buildArchive(const std::vector<ManifestLine>& manifest, const BuildOptions& options);

// Raised for mistakes in the sources; the message names the file and line.
struct ContentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace ch::content
