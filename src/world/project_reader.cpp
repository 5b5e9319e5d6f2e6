#include "world/project_reader.h"

#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <sstream>
#include <string_view>

#include "base/memory.h"
#include "base/messages.h"
#include "formats/archive.h"
#include "formats/images.h"
#include "formats/loaders.h"
#include "graphics/frame_buffer.h"
#include "graphics/palette.h"
#include "graphics/shading.h"
#include "pixels/image.h"
#include "sound/sound_clip.h"
#include "world/game_state.h"

namespace ch {

namespace {

// The line buffer holds 299 bytes with its terminator.
constexpr size_t kLongestLine = 298;
// Largest level side in cells; with it every map fits its storage whatever the width.
constexpr int16_t kLargestSide = 64;
static_assert(size_t{kLargestSide} * kLargestSide <= kMapBytes);

constexpr uint16_t kFirstDefinitionFlags = 24;
constexpr uint8_t kSpaceCode = 32;

// Appended after the file: the space code as a passable floor cell with the default pictures
// "_ 0 16 1 0 0 7000 КПОТОЛОК3 КПОЛ3 KSTE2 KSTE2", the names in Windows-1251.
constexpr std::string_view kDefaultCellLine =
    "_ 0 16 1 0 0 7000 \xCA\xCF\xCE\xD2\xCE\xCB\xCE\xCA"
    "3 \xCA\xCF\xCE\xCB"
    "3 KSTE2 KSTE2";

enum class Section { None, GameIni, Palette, Light, GameObject, TMap, MMap, FCMap };

struct SectionName {
    std::string_view name;
    Section section;
};

// Checked in this order; the first one that is a prefix of the header's name wins.
constexpr std::array<SectionName, 7> kSections = {{
    {"Game Ini", Section::GameIni},
    {"Palette", Section::Palette},
    {"Light", Section::Light},
    {"Game Object", Section::GameObject},
    {"TMap", Section::TMap},
    {"MMap", Section::MMap},
    {"FCMap", Section::FCMap},
}};

struct LevelKey {
    std::string_view key;
    int16_t LevelDescription::*field;
};

constexpr std::array<LevelKey, 8> kLevelKeys = {{
    {"Level Width", &LevelDescription::levelWidth},
    {"Level Height", &LevelDescription::levelHeight},
    {"Level Length", &LevelDescription::levelLength},
    {"Cell Side", &LevelDescription::cellSide},
    {"Cell Height", &LevelDescription::cellHeight},
    {"Floor Color", &LevelDescription::floorColor},
    {"Ceiling Color", &LevelDescription::ceilingColor},
    {"Min Dis", &LevelDescription::minDistance},
}};

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (lowerAscii(text[i]) != lowerAscii(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text after the first '=' with its leading blanks removed (trailing ones stay); empty without '='.
std::string_view valueOf(std::string_view line) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return {};
    }
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && isBlank(value.front())) {
        value.remove_prefix(1);
    }
    return value;
}

// A decimal number: leading white space, an optional sign, digits up to the first other character; 0
// without digits. Kept to 16 bits, and computed modulo 2^32 so that a long run of digits cannot overflow.
int16_t numberOf(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// The lines of the file's text. A carriage return ends a line just as a line feed does, so CR, LF and
// CR LF all end lines (the pair leaves an empty line, which the reader skips); for the line numbers of
// messages the pair counts as one line break.
class LineStream {
  public:
    explicit LineStream(std::span<const uint8_t> text)
        : text_(reinterpret_cast<const char*>(text.data()), text.size()) {}

    // The next line that ends with a line break; false at the end of the text, where a last line without
    // a break is not handed out.
    bool next(std::string_view& line) {
        const size_t end = text_.find_first_of("\r\n", position_);
        if (end == std::string_view::npos) {
            return false;
        }
        if (!(previousBreak_ == '\r' && end == position_ && text_[end] == '\n')) {
            ++lineNumber_;
        }
        line = text_.substr(position_, end - position_);
        previousBreak_ = text_[end];
        position_ = end + 1;
        return true;
    }

    int32_t lineNumber() const { return lineNumber_; }

  private:
    std::string_view text_;
    size_t position_ = 0;
    int32_t lineNumber_ = 0;
    char previousBreak_ = '\0';
};

// A name cut to a fixed NUL-terminated field.
template <size_t N>
void storeName(std::array<char, N>& field, std::string_view name) {
    field.fill('\0');
    name.copy(field.data(), N - 1);
}

// The reader of one project file: it owns the file's text and the line stream over it for one read.
class ProjectReader {
  public:
    ProjectReader(LevelServices& services, const ObjectFactory& factory, const std::string& path,
                  LevelDescription& description)
        : services_(services),
          factory_(factory),
          description_(description),
          path_(filePathWithExtension(path, ".lv")),
          text_(readWholeFile(services.blocks, services.log, path_)),
          lines_(text_.bytes()) {}

    void read() {
        definition_.kind = 0;
        definition_.flags = kFirstDefinitionFlags;
        services_.state.finalLevel = 0;

        std::string_view line;
        while (lines_.next(line)) {
            lineNumber_ = lines_.lineNumber();
            if (line.size() > kLongestLine) {
                fail("line of %ld characters, longer than %ld", static_cast<long>(line.size()),
                     static_cast<long>(kLongestLine));
            }
            if (line.empty() || line.front() == '#') {
                continue;
            }
            if (line.front() == '[') {
                header(line);
            } else {
                contentLine(line);
            }
        }

        lineNumber_ = 0;
        checkSides();
        if (description_.cellSide <= 0) {
            fail("Cell Side %d is not positive", description_.cellSide);
        }
        defineObject(kDefaultCellLine);
    }

  private:
    // Raises "\nLevel <file> line <n>: <detail>", or without the line for checks of the whole file.
    template <typename... Args>
    [[noreturn]] void fail(std::string_view detail, const Args&... args) {
        raiseError(services_.log, "%s%s", where(), formatMessage(detail, {FormatArg(args)...}));
    }

    // The start of a message about the line being handled.
    std::string where() const {
        return lineNumber_ > 0 ? formatMessage("\nLevel %s line %d: ", {path_, lineNumber_})
                               : formatMessage("\nLevel %s: ", {path_});
    }

    void header(std::string_view line) {
        const size_t close = line.find(']');
        if (close == std::string_view::npos) {
            fail("section header without ']'");
        }
        const std::string_view name = line.substr(1, close - 1);
        for (const SectionName& known : kSections) {
            if (startsWithNoCase(name, known.name)) {
                section_ = known.section;
                return;
            }
        }
    }

    void contentLine(std::string_view line) {
        switch (section_) {
            case Section::None:
                return;
            case Section::GameIni:
                gameIniLine(line);
                return;
            case Section::Palette:
                if (startsWithNoCase(line, "Palette")) {
                    paletteLine(valueOf(line));
                }
                return;
            case Section::Light:
                if (startsWithNoCase(line, "Light")) {
                    lightLine(valueOf(line));
                }
                return;
            case Section::GameObject:
                gameObjectLine(line);
                return;
            case Section::TMap:
                mapRow(line, description_.tMap, description_.tMapRows);
                return;
            case Section::MMap:
                mapRow(line, description_.mMap, description_.mMapRows);
                return;
            case Section::FCMap:
                mapRow(line, description_.fcMap, description_.fcMapRows);
                return;
        }
    }

    void gameIniLine(std::string_view line) {
        for (const LevelKey& key : kLevelKeys) {
            if (startsWithNoCase(line, key.key)) {
                description_.*key.field = numberOf(valueOf(line));
                return;
            }
        }
        if (startsWithNoCase(line, "MaxLenTrace")) {
            services_.view.maxLenTrace = numberOf(valueOf(line));
        } else if (startsWithNoCase(line, "LightEdge")) {
            services_.view.lightEdge = numberOf(valueOf(line));
        } else if (startsWithNoCase(line, "LightStep")) {
            services_.view.lightStep = numberOf(valueOf(line));
        } else if (startsWithNoCase(line, "EndLevel")) {
            services_.state.finalLevel = numberOf(valueOf(line));
        }
    }

    // The entry's bytes as the archive file stores them. An entry that is already resident may hold an
    // object built from its bytes (a picture, a flic, a shifted palette) whose size is not the entry's, so
    // then the bytes are read from the file again instead.
    struct EntryBytes {
        ScopedBlock copy;
        std::span<const uint8_t> bytes;
    };

    EntryBytes storedBytes(std::string_view name) {
        ResourceArchive& archive = *services_.archive;
        if (archive.Resident(name) == nullptr) {
            const auto* data = static_cast<const uint8_t*>(archive.Get(name));
            const auto size = static_cast<size_t>(archive.entry(archive.IndexOf(name)).size);
            return {ScopedBlock(services_.blocks, nullptr, 0), {data, size}};
        }
        const ResourceArchive::OpenedEntry entry = archive.OpenEntry(name);
        ScopedBlock copy(services_.blocks, static_cast<size_t>(entry.size));
        if (entry.stream.Read(copy.data(), copy.size()) != copy.size()) {
            fail("resource %s cannot be read", name);
        }
        const std::span<const uint8_t> bytes(copy.data(), copy.size());
        return {std::move(copy), bytes};
    }

    void paletteLine(std::string_view name) {
        storeName(description_.paletteName, name);
        const EntryBytes entry = storedBytes(name);
        if (entry.bytes.size() < description_.palette.size()) {
            fail("palette %s has %ld bytes, fewer than %ld", name, static_cast<long>(entry.bytes.size()),
                 static_cast<long>(description_.palette.size()));
        }
        std::memcpy(description_.palette.data(), entry.bytes.data(), description_.palette.size());
    }

    void lightLine(std::string_view name) {
        storeName(description_.lightName, name);
        const EntryBytes entry = storedBytes(name);
        services_.shading->LoadLight(entry.bytes, name);
    }

    void gameObjectLine(std::string_view line) {
        if (startsWithNoCase(line, "Sprite")) {
            // The first word names the picture; the number after it becomes the picture's flags word.
            const std::string_view value = valueOf(line);
            size_t end = 0;
            while (end < value.size() && !isSpace(value[end])) {
                ++end;
            }
            pendingImageName_ = value.substr(0, end);
            pendingImageFlags_ = static_cast<uint16_t>(numberOf(value.substr(end)));
            spriteGiven_ = true;
        } else if (startsWithNoCase(line, "Flic")) {
            pendingFlic_ = LoadFlic(*services_.archive, services_.frame.format, valueOf(line));
        } else if (startsWithNoCase(line, "Sound")) {
            // Every object defined from here on gets its own sound object of this name.
            pendingSoundName_ = valueOf(line);
        } else {
            defineObject(line);
        }
    }

    // One definition line: code, kind, flags, scale, height and map value, then the kind's tail.
    void defineObject(std::string_view line) {
        std::istringstream in{std::string(line)};
        // No base set: "0x" reads hexadecimal and a leading "0" octal.
        in.unsetf(std::ios::basefield);
        char codeCharacter = 0;
        if (in >> codeCharacter) {
            definition_.code = codeCharacter == '_' ? kSpaceCode : static_cast<uint8_t>(codeCharacter);
        }
        readField(in, definition_.kind, "kind");
        readField(in, definition_.flags, "flags");
        readField(in, definition_.scale, "scale");
        readField(in, definition_.height, "height");
        readField(in, definition_.mapValue, "map value");

        if (!spriteGiven_) {
            fail(lineNumber_ > 0 ? "object defined before any Sprite key"
                                 : "no Sprite key for the default floor cell");
        }
        Image* image = LoadSprite(*services_.archive, services_.frame.format, pendingImageName_);
        image->flags = pendingImageFlags_;
        definition_.image = image;
        definition_.flic = pendingFlic_;
        definition_.sound = services_.requestSound(pendingSoundName_);

        const uint8_t code = definition_.code;
        if (description_.objectTable[code] != nullptr) {
            raiseError(services_.log, messageText(Msg::ObjectAlreadyExists), static_cast<char>(code),
                       static_cast<int>(code));
        }
        description_.objectTable[code] = factory_.create(services_, definition_, in, where());
    }

    // Reads one 16-bit field of a definition line. A field that is missing or no number keeps the record's
    // value, and every later field keeps its value too. A number too large for the field would leave the
    // fields after it to be read from the wrong words, so it stops the read.
    template <typename T>
    void readField(std::istream& in, T& field, std::string_view name) {
        if (!in) {
            return;
        }
        const std::streampos start = in.tellg();
        T value{};
        if (in >> value) {
            field = value;
            return;
        }
        in.clear();
        in.seekg(start);
        std::string word;
        if (in >> word) {
            const size_t digit = word[0] == '-' || word[0] == '+' ? 1 : 0;
            if (digit < word.size() && word[digit] >= '0' && word[digit] <= '9') {
                fail("Object %c: %s %s is not %ld..%ld", static_cast<char>(definition_.code), name, word,
                     static_cast<long>(std::numeric_limits<T>::min()),
                     static_cast<long>(std::numeric_limits<T>::max()));
            }
        }
        in.clear();
        in.seekg(start);
        in.setstate(std::ios::failbit);
    }

    void mapRow(std::string_view line, std::array<uint8_t, kMapBytes>& map, int16_t& rows) {
        checkSides();
        if (rows >= kLargestSide) {
            fail("more than %d map rows", static_cast<int>(kLargestSide));
        }
        const auto width = static_cast<size_t>(description_.levelWidth);
        if (line.size() < width) {
            fail("map row of %ld characters, shorter than Level Width %d", static_cast<long>(line.size()),
                 description_.levelWidth);
        }
        std::memcpy(map.data() + static_cast<size_t>(rows) * width, line.data(), width);
        ++rows;
    }

    // The maps can only be laid out once the level's sides are known and fit the storage.
    void checkSides() {
        if (description_.levelWidth < 1 || description_.levelWidth > kLargestSide) {
            fail("Level Width %d outside 1..%d", description_.levelWidth, static_cast<int>(kLargestSide));
        }
        if (description_.levelLength < 1 || description_.levelLength > kLargestSide) {
            fail("Level Length %d outside 1..%d", description_.levelLength, static_cast<int>(kLargestSide));
        }
    }

    LevelServices& services_;
    const ObjectFactory& factory_;
    LevelDescription& description_;
    const std::string path_;
    const ScopedBlock text_;
    LineStream lines_;
    int32_t lineNumber_ = 0;  // of the line being handled; 0 after the end of the file
    Section section_ = Section::None;
    ObjectDefinition definition_;
    std::string pendingImageName_;
    uint16_t pendingImageFlags_ = 0;
    bool spriteGiven_ = false;
    Flic* pendingFlic_ = nullptr;
    std::string pendingSoundName_;
};

}  // namespace

void readProject(LevelServices& services, const ObjectFactory& factory, const std::string& path,
                 LevelDescription& description) {
    ProjectReader reader(services, factory, path, description);
    reader.read();
}

}  // namespace ch
