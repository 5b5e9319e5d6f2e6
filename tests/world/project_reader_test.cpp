/*
 * Tests the level project reader: each case writes a text project file into a temporary directory,
 * reads it with readProject into a fresh LevelDescription, and checks the description's fields and
 * object table, the view settings in the services, the game state, or the exact text of the raised
 * error. The fixture writes one resource archive first, so the Sprite, Flic, Palette and Light
 * keys in the project texts resolve against it. The services, scheduler and game state persist
 * across the reads of one test, while the description is replaced on each read. TearDown requires
 * that, once the description is dropped and the archive entries are released, the allocator's live
 * block count is back to the count taken just after the archive was opened.
 */
#include "world/project_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/messages.h"
#include "base/timed_actions.h"
#include "formats/archive.h"
#include "formats/loaders.h"
#include "graphics/angles.h"
#include "graphics/frame_buffer.h"
#include "graphics/shading.h"
#include "objects/decorations.h"
#include "objects/factory.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "pixels/image.h"
#include "support/errors.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "world/cell_object.h"
#include "world/definition_line.h"
#include "world/game_state.h"

namespace {

using ch::LevelDescription;

// The default floor cell's pictures, "КПОТОЛОК3" and "КПОЛ3" in Windows-1251.
const std::string kCeilingName =
    "\xCA\xCF\xCE\xD2\xCE\xCB\xCE\xCA"
    "3";
const std::string kFloorName =
    "\xCA\xCF\xCE\xCB"
    "3";
// Forty characters long, longer than the 31 characters paletteName keeps.
const std::string kLongPaletteName = "PALETTE_WITH_A_NAME_OF_FORTY_BYTES_12345";

// Writes the value low byte first. The cast to uint16_t before the shift keeps a negative value
// from sign-extending, so -2 (0xFFFE) gives FE then FF.
void put16(std::vector<uint8_t>& bytes, int16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
}

// A single-direction flic of two 1 x 1 frames in the file layout.
std::vector<uint8_t> twoFrameFlic() {
    std::vector<uint8_t> bytes;
    for (const int field : {0, 2, 2, 0, 0, 0}) {  // header, then its pointer slot
        put16(bytes, static_cast<int16_t>(field));
    }
    // Each of the two frames gets a five-field record that starts with its delay, 100 for the
    // first and 200 for the second.
    for (const int delay : {100, 200}) {
        for (const int field : {delay, 0, 0, 0, 0}) {
            put16(bytes, static_cast<int16_t>(field));
        }
    }
    // The images follow the records. Each one is a file-layout header for a 1 x 1 picture of two
    // bytes. The vector is filled with 0x11 first, and writeImageHeader then overwrites its header
    // part, leaving 0x11 as the two pixel bytes.
    for (int i = 0; i < 2; ++i) {
        ch::Image header;
        header.width = 1;
        header.height = 1;
        header.byteCount = 2;
        std::vector<uint8_t> frame(ch::kImageFileHeaderSize + 2, 0x11);
        ch::writeImageHeader(header, frame.data());
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// Byte i is i * step kept to 8 bits. For example, step 7 gives 0, 7, 14, and so on, and byte 37 is
// 259 mod 256 = 3. The palette tests compare against these values, such as byte 1 being 7, 5 or 3.
std::vector<uint8_t> numbered(size_t size, uint8_t step) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * step);
    }
    return bytes;
}

// The valid start of most files: the level's sides and cell size.
const std::string kIni = "[Game Ini]\nLevel Width=4\nLevel Length=3\nCell Side=1024\n";
// The Game Object section and the Sprite key that makes WALL the current picture. The definition
// test shows that the 9 becomes WALL's flags. A file without any Sprite key fails, because the
// default floor line appended at the end needs one.
const std::string kSprite = "[Game Object]\nSprite=WALL 9\n";

// Members are constructed in declaration order. The directory comes before the log that writes
// into it, and the allocator comes before the shading tables and the archive that take it.
class ProjectReaderTest : public ::testing::Test {
  protected:
    ProjectReaderTest() {
        // The palettes are 800, 700 and 768 bytes long, so the 768-byte minimum is tried on both
        // sides. SPACED ends in two blanks. LIGHT1 is exactly kLightBytes of 5, so every remap
        // entry reads 5.
        ch::WriteArchive(log, dir.file("res.dat"),
                         {
                             {"WALL", ch::test::gradientSprite(2, 2)},
                             {"DOOR", ch::test::gradientSprite(3, 1)},
                             {kCeilingName, ch::test::gradientSprite(1, 1)},
                             {kFloorName, ch::test::gradientSprite(1, 2)},
                             {"KSTE2", twoFrameFlic()},
                             {"GAMEPAL", numbered(800, 7)},
                             {"SHORTPAL", numbered(700, 1)},
                             {"SPACED  ", numbered(768, 3)},
                             {kLongPaletteName, numbered(768, 5)},
                             {"LIGHT1", std::vector<uint8_t>(ch::ShadingTables::kLightBytes, 5)},
                         });
        archive = std::make_unique<ch::ResourceArchive>(blocks, log, dir.file("res.dat"));
        services.archive = archive.get();
        services.shading = &shading;
        // Taken after the archive is opened, so the blocks it already holds count as resident in
        // TearDown's comparison.
        baseline = blocks.liveBlocks();
    }

    void TearDown() override {
        // Whatever a read ended with, only the resident archive entries may hold blocks.
        description.reset();
        archive->ReleaseAll();
        EXPECT_EQ(blocks.liveBlocks(), baseline);
    }

    // Writes text as the level's project file and reads it into a fresh description, as the level build
    // does, naming the level as the game forms the name.
    void read(const std::string& text) {
        // The text is written to level.lv while readProject is given LEVEL.DAT. The reader forms
        // the project name from the level path, as TheFileNameIsFormedFromTheLevelPath shows.
        ch::test::writeFile(dir.file("level.lv"), text);
        // A fresh description keeps fields from carrying over between reads in one test. The
        // services and the game state do carry over.
        description = std::make_unique<LevelDescription>();
        ch::readProject(services, ch::LevelObjectFactory{}, dir.file("LEVEL.DAT"), *description);
    }

    // Returns the text of the error the read raised. The description keeps whatever the failed
    // read had filled, so a test can still inspect it.
    std::string readError(const std::string& text) {
        return ch::test::raisedText([&] { read(text); });
    }

    std::string levelFile() const { return dir.file("level.lv"); }

    // The cast to uint8_t keeps codes above 127 from indexing the table with a negative value.
    ch::GameObject* object(char code) const {
        return description->objectTable[static_cast<uint8_t>(code)].get();
    }
    // Loads through the same archive and frame format as the reader. The tests compare the
    // returned pointer with the ones the objects hold, relying on the same name giving the same
    // resident image.
    ch::Image* sprite(const std::string& name) { return ch::LoadSprite(*archive, frame.format, name); }

    ch::test::TempDir dir;
    ch::ErrorLog log{dir.file("error.log")};
    ch::BlockAllocator blocks{log};
    ch::TimedActionScheduler scheduler;
    ch::AngleTables angles;
    ch::FrameBuffer frame;
    ch::GameState state;
    ch::ShadingTables shading{blocks, log};
    std::unique_ptr<ch::ResourceArchive> archive;
    // Designated initialisers bind the fixture's members by reference. archive and shading are
    // pointers, set in the constructor once the archive exists.
    ch::LevelServices services{.scheduler = scheduler,
                               .angles = angles,
                               .log = log,
                               .blocks = blocks,
                               .frame = frame,
                               .state = state};
    std::unique_ptr<LevelDescription> description;
    int32_t baseline = 0;
};

TEST_F(ProjectReaderTest, GameIniFillsTheLevelTheViewSettingsAndTheLastLevelFlag) {
    // Set to 1 first, so the read has to clear it.
    state.finalLevel = 1;
    read(
        "# a level\n[Game Ini]\nLevel Width=4\nLevel Height=2\nLevel Length=3\nCell Side=1024\n"
        "Cell Height=900\nFloor Color=-3\nCeiling Color=12\nMin Dis=64\nMaxLenTrace=40\nLightEdge=600\n"
        "LightStep=200\n" +
        kSprite);
    EXPECT_EQ(description->levelWidth, 4);
    EXPECT_EQ(description->levelHeight, 2);
    EXPECT_EQ(description->levelLength, 3);
    EXPECT_EQ(description->cellSide, 1024);
    EXPECT_EQ(description->cellHeight, 900);
    EXPECT_EQ(description->floorColor, -3);
    EXPECT_EQ(description->ceilingColor, 12);
    EXPECT_EQ(description->minDistance, 64);
    EXPECT_EQ(services.view.maxLenTrace, 40);
    EXPECT_EQ(services.view.lightEdge, 600);
    EXPECT_EQ(services.view.lightStep, 200);
    EXPECT_EQ(state.finalLevel, 0) << "a level without EndLevel is not the last one";

    // A file without definition lines still has the space code from the appended default line.
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(description->objectTable[static_cast<size_t>(code)] != nullptr, code == 32) << code;
    }

    // A second read with the same state: EndLevel=1 sets the flag again.
    read(kIni + "EndLevel=1\n" + kSprite);
    EXPECT_EQ(state.finalLevel, 1);
}

TEST_F(ProjectReaderTest, HeadersSelectSectionsByCaseInsensitivePrefix) {
    struct Case {
        std::string lines;
        int16_t height;
    };
    // A header opens a section when it begins with that section's full name, ignoring case, so
    // "[Game Inits]" opens Game Ini and "[Game]" opens nothing. An unknown header leaves the
    // current section in force, so Level Height counts after "[Game Ini]\n[Foo]" but not after
    // "[Palette]\n[Foo]".
    const Case cases[] = {
        {"[Game Ini]\nLevel Height=5\n", 5},
        {"[game ini] anything after the bracket\nLevel Height=5\n", 5},
        {"[Game Inits]\nLevel Height=5\n", 5},
        {"[Game Ini]\n[Foo]\nLevel Height=5\n", 5},
        {"[Palette]\n[Foo]\nLevel Height=5\n", 0},
        {"[Palette]\n[Game]\nLevel Height=5\n", 0},
    };
    for (const Case& c : cases) {
        // Each case follows kIni and kSprite, so its header switches away from Game Object.
        read(kIni + kSprite + c.lines);
        EXPECT_EQ(description->levelHeight, c.height) << c.lines;
    }
    // The Game Ini lines that come later set only the other keys, so the height stays 0.
    read("Level Height=5\n" + kIni + kSprite);
    EXPECT_EQ(description->levelHeight, 0) << "content before the first header is ignored";
}

TEST_F(ProjectReaderTest, KeysMatchFromTheFirstColumnAndNumbersReadAsDecimal) {
    struct Case {
        std::string line;
        int16_t height;
    };
    // Keys match case-insensitively, starting from the first column, so a leading blank misses.
    // The value is read as decimal after the '=', skipping blanks and stopping at the first
    // non-digit: "-12x" gives -12 and "0x10" gives 0. The field keeps the low 16 bits: 70000 -
    // 65536 = 4464, and 99999999999999 is 0x5AF3107A3FFF, whose low 16 bits 0x3FFF give 16383. The
    // last case shows the key only has to begin the line.
    const Case cases[] = {
        {"Level Height=20", 20},        {"level height=20", 20},
        {" Level Height=20", 0},        {"Level Height", 0},
        {"Level Height=abc", 0},        {"Level Height=  -12x", -12},
        {"Level Height=+7", 7},         {"Level Height=0x10", 0},
        {"Level Height=70000", 4464},   {"Level Height=99999999999999", 16383},
        {"Level Heights:9 =\t 33", 33},
    };
    for (const Case& c : cases) {
        read(kIni + c.line + "\n" + kSprite);
        EXPECT_EQ(description->levelHeight, c.height) << c.line;
    }
}

TEST_F(ProjectReaderTest, PaletteIsCopiedAsStoredAndLightFillsTheShadingTables) {
    // The game palette may already be resident in its shifted form; the level takes the stored bytes.
    ch::LoadPalette(*archive, "GAMEPAL");
    read(kIni + "[Palette]\nPalette= GAMEPAL\n[Light]\nLight=LIGHT1\n" + kSprite);
    // Only the first 768 of GAMEPAL's 800 bytes are compared, and they must equal the stored
    // bytes.
    const std::vector<uint8_t> stored = numbered(768, 7);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), description->palette.begin()));
    EXPECT_STREQ(description->paletteName.data(), "GAMEPAL");
    EXPECT_STREQ(description->lightName.data(), "LIGHT1");
    // LIGHT1 is all 5s, so the remap table reads 5 at its first entry and at an entry deep inside
    // it.
    EXPECT_EQ(shading.remap()[0], 5);
    EXPECT_EQ(shading.remap()[31 * 256 + 200], 5);

    // A name that does not fit the field is looked up whole and stored cut.
    read(kIni + "[Palette]\nPalette=" + kLongPaletteName + "\n" + kSprite);
    // The stored name is cut to 31 characters. palette[1] being 5, byte 1 of the step-5 palette,
    // shows the whole name was used for the lookup.
    EXPECT_EQ(std::string(description->paletteName.data()), kLongPaletteName.substr(0, 31));
    EXPECT_EQ(description->palette[1], 5);

    // Trailing blanks belong to the name.
    EXPECT_EQ(readError(kIni + "[Palette]\nPalette=GAMEPAL  \n" + kSprite),
              "\nError resource GAMEPAL   not found");
    // Found only because the two trailing blanks stay part of the name.
    read(kIni + "[Palette]\nPalette=SPACED  \n" + kSprite);
    EXPECT_STREQ(description->paletteName.data(), "SPACED  ");
    EXPECT_EQ(description->palette[1], 3);
}

TEST_F(ProjectReaderTest, MapRowsAreCutToTheWidthAndSkipCommentsAndEmptyLines) {
    // The TMap row ABCDxx is cut to the width of 4. The comment line and the empty line are
    // skipped. The MMap row keeps its leading and trailing blanks. The zero checked after the last
    // row shows that the map cells past the rows read as zero.
    read(kIni + kSprite + "[TMap]\nABCDxx\n# not a row\n\nEFGH\n[MMap]\n M  \n[FCMap]\n____\n____\n____\n");
    EXPECT_EQ(std::string(description->tMap.begin(), description->tMap.begin() + 9),
              std::string("ABCDEFGH\0", 9));
    EXPECT_EQ(description->tMapRows, 2);
    EXPECT_EQ(std::string(description->mMap.begin(), description->mMap.begin() + 5),
              std::string(" M  \0", 5));
    EXPECT_EQ(description->mMapRows, 1);
    EXPECT_EQ(std::string(description->fcMap.begin(), description->fcMap.begin() + 12), std::string(12, '_'));
    EXPECT_EQ(description->fcMapRows, 3);

    // A row that does not end with a line break is not read, nor is anything else on that last line.
    read(kIni + kSprite + "[TMap]\nABCD\nEFGH");
    // The unterminated EFGH line is dropped, leaving one row.
    EXPECT_EQ(description->tMapRows, 1);
    // Level Height=5 sits on the last line without a break, so it is dropped too.
    read(kIni + kSprite + "[Game Ini]\nLevel Height=5");
    EXPECT_EQ(description->levelHeight, 0);
}

TEST_F(ProjectReaderTest, DefinitionLinesTakeTheCurrentResourcesAndKeepMissingFields) {
    // A definition line reads code, kind, flags, scale, height and mapValue. Unlike Game Ini
    // values, flags accept base prefixes: 0x810 is hex and 020 is octal 16. A short line keeps the
    // previous line's values for its missing fields, and "zz" stops the parse at the flags. Sprite
    // and Flic replace the current resources for the lines after them. Sound=BOOM names nothing in
    // the archive, yet the read goes on and no object gets a sound.
    read(kIni + kSprite +
         "A 2 0x810 3 4 5\n"
         "B 6 020\n"
         "E 6 zz 9\n"
         "Sprite=DOOR 7\n"
         "C 4\n"
         "D 11 1 1 1 1\n"
         "Flic=KSTE2\n"
         "Sound=BOOM\n"
         "F 6 0x800 1 1 1\n");
    ch::Image* wall = sprite("WALL");
    ch::Image* door = sprite("DOOR");
    ch::Flic* kste2 = ch::LoadFlic(*archive, frame.format, "KSTE2");

    struct Expected {
        char code;
        int16_t kind;
        uint16_t flags;
        int16_t scale, height, mapValue;
        ch::Image* image;
        ch::Flic* flic;
    };
    // F comes after Flic=KSTE2, so it takes that flic and its first frame's image as its current
    // image.
    const Expected expected[] = {
        {'A', 2, 0x810, 3, 4, 5, wall, nullptr},
        {'B', 6, 16, 3, 4, 5, wall, nullptr},  // octal 020; the missing fields as before
        {'E', 6, 16, 3, 4, 5, wall, nullptr},  // the unreadable flags and all after them as before
        {'C', 4, 16, 3, 4, 5, door, nullptr},
        {'F', 6, 0x800, 1, 1, 1, kste2->frames[0].image, kste2},
    };
    for (const Expected& e : expected) {
        const ch::GameObject* o = object(e.code);
        ASSERT_NE(o, nullptr) << e.code;
        EXPECT_EQ(o->code, static_cast<uint8_t>(e.code));
        EXPECT_EQ(o->kind, e.kind) << e.code;
        EXPECT_EQ(o->flags, e.flags) << e.code;
        EXPECT_EQ(o->scale, e.scale) << e.code;
        EXPECT_EQ(o->height, e.height) << e.code;
        EXPECT_EQ(o->mapValue, e.mapValue) << e.code;
        EXPECT_EQ(o->currentImageField, e.image) << e.code;
        EXPECT_EQ(o->flic, e.flic) << e.code;
        EXPECT_FALSE(o->sound) << e.code;
    }
    EXPECT_NE(dynamic_cast<ch::WallObject*>(object('A')), nullptr);
    EXPECT_NE(dynamic_cast<ch::PanelObject*>(object('C')), nullptr);
    EXPECT_EQ(object('D'), nullptr) << "kind 11 makes no object";
    // The number after a Sprite name is stored as that sprite's flags: WALL 9 and DOOR 7.
    EXPECT_EQ(wall->flags, 9);
    EXPECT_EQ(door->flags, 7);

    // The appended default line: a passable floor cell with the default pictures and the last resources.
    const auto* space = dynamic_cast<ch::CellObject*>(object(' '));
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->flags, 16);
    EXPECT_EQ(space->scale, 1);
    EXPECT_EQ(space->height, 0);
    EXPECT_EQ(space->ceilingHeight, 7000);
    EXPECT_EQ(space->currentImageField, door);
    EXPECT_EQ(space->flic, kste2);
    EXPECT_EQ(space->ceilingPicture, sprite(kCeilingName));
    EXPECT_EQ(space->floorPicture, sprite(kFloorName));
    EXPECT_EQ(space->firstSideFlic, kste2);
    EXPECT_EQ(space->secondSideFlic, kste2);
}

TEST_F(ProjectReaderTest, ACodeDefinedTwiceStopsTheRead) {
    // The error names the code both as a character and as its decimal value, 65 for A.
    EXPECT_EQ(readError(kIni + kSprite + "A 6 0 1 1 1\nA 2 0 1 1 1\n"), "\nObject A Code: 65 already exist");
    ASSERT_NE(object('A'), nullptr);
    EXPECT_EQ(object('A')->kind, 6) << "the first definition stays";

    // "_" is the space code, which the appended default line then defines a second time.
    EXPECT_EQ(readError(kIni + kSprite + "_ 6 0 1 1 1\n"), "\nObject   Code: 32 already exist");
    // The "_" line's kind 6 stays, and the appended default line is the one refused.
    EXPECT_EQ(object(' ')->kind, 6);
    // The same text is also appended to the error log file.
    EXPECT_NE(ch::test::readFile(dir.file("error.log")).find("\nObject   Code: 32 already exist"),
              std::string::npos);
}

TEST_F(ProjectReaderTest, BadInputIsReportedWithTheFileAndTheLine) {
    const std::string at = "\nLevel " + levelFile();
    std::string tallMap = "[TMap]\n";
    // 65 rows, one more than the 64 allowed.
    for (int row = 0; row < 65; ++row) {
        tallMap += "ABCD\n";
    }
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {kIni + "#" + std::string(298, 'x') + "\n" + kSprite,
         at + " line 5: line of 299 characters, longer than 298"},
        {kIni + kSprite + "[TMap]\nABC\n",
         at + " line 8: map row of 3 characters, shorter than Level Width 4"},
        {kIni + kSprite + tallMap, at + " line 72: more than 64 map rows"},
        {"[Game Ini]\nLevel Length=3\nCell Side=1\n[TMap]\nABCD\n",
         at + " line 5: Level Width 0 outside 1..64"},
        {kIni + "Level Width=65\n[TMap]\n" + std::string(65, 'A') + "\n",
         at + " line 7: Level Width 65 outside 1..64"},
        {kIni + "Level Length=-1\n[TMap]\nABCD\n", at + " line 7: Level Length -1 outside 1..64"},
        {"[Game Ini]\nLevel Width=4\nCell Side=1\n" + kSprite, at + ": Level Length 0 outside 1..64"},
        {kIni + "Cell Side\n" + kSprite, at + ": Cell Side 0 is not positive"},
        {kIni + "Cell Side=-5\n" + kSprite, at + ": Cell Side -5 is not positive"},
        {kIni + "[Game Object]\nA 6 0 1 1 1\nSprite=WALL 0\n",
         at + " line 6: object defined before any Sprite key"},
        {kIni, at + ": no Sprite key for the default floor cell"},
        {kIni + "[Game Object\n" + kSprite, at + " line 5: section header without ']'"},
        {kIni + "[Game Object]\nSprite=NOPE 0\nA 6 0 1 1 1\n", "\nError resource NOPE not found"},
        {kIni + kSprite + "Flic=NOPE\n", "\nError resource NOPE not found"},
        {kIni + "[Palette]\nPalette\n" + kSprite, "\nError resource  not found"},
        {kIni + "[Palette]\nPalette=SHORTPAL\n" + kSprite,
         at + " line 6: palette SHORTPAL has 700 bytes, fewer than 768"},
        {kIni + "[Light]\nLight=GAMEPAL\n" + kSprite,
         "\nDamaged resource GAMEPAL: light tables need 90112 bytes, it has 800"},
        {kIni + kSprite + "A 5 0 1 1 1 100 0 400\n", at + " line 7: Object A: turn rate 400 is not 0..359"},
        {kIni + kSprite + "W 10 0 1 1 1 12 0 50 1 Gun\n",
         at + " line 7: Object W: weapon slot 12 is not 0..9"},
        // A number too large for its field, or a line cut short, is named with its line rather than
        // shifting the fields after it until an empty resource name fails.
        {kIni + kSprite + "Z 9 0 1 99999 1 100 0 10 KSTE2 KSTE2 s d 10 1000 a 0 0 -5 _ 0 0\n",
         at + " line 7: Object Z: height 99999 is not -32768..32767"},
        {kIni + kSprite + "Z 9 0 1 1 1 99999999999999 0 10 KSTE2 KSTE2 s d 10 1000 a 0 0 -5 _ 0 0\n",
         at + " line 7: Object Z: tail field 1 (99999999999999) is not -2147483648..2147483647"},
        {kIni + kSprite + "Z 9 0 1 1 1 100 0 10\n",
         at + " line 7: Object Z: the line ends before tail field 4"},
        {kIni + kSprite + "D 7 0 1 1 1 1\n", at + " line 7: Object D: the line ends before tail field 2"},
    };
    // Every kind of line break gives the same lines and the same line numbers.
    for (const std::string breakText : {"\n", "\r\n", "\r"}) {
        // Every case is rewritten with the current break form and must give the same text, line
        // number included, so "\r\n" counts as a single break.
        for (const Case& c : cases) {
            std::string text;
            for (const char byte : c.text) {
                text += byte == '\n' ? breakText : std::string(1, byte);
            }
            EXPECT_EQ(readError(text), c.error) << c.text;
        }
    }

    // The longest line that fits and the largest map are accepted.
    std::string fullMap = "[TMap]\n";
    // 64 rows of 64 cells. Together with a comment of '#' plus 297 characters, exactly 298, this
    // sits on every limit.
    for (int row = 0; row < 64; ++row) {
        fullMap += std::string(64, 'A') + "\n";
    }
    read("[Game Ini]\nLevel Width=64\nLevel Length=64\nCell Side=1\n#" + std::string(297, 'x') + "\n" +
         kSprite + fullMap);
    EXPECT_EQ(description->tMapRows, 64);
    // The last cell, index 64 * 64 - 1 = 4095.
    EXPECT_EQ(description->tMap[64 * 64 - 1], 'A');
}

// Every actor kind reads a heading and a turn rate. The heading is a direction, so any whole number of
// degrees is brought into 0..359; a turn rate outside 0..359 means nothing and stops the read at its line.
TEST_F(ProjectReaderTest, ActorHeadingsAreNormalisedAndTurnRatesOutsideACircleRefused) {
    struct Kind {
        char code;
        std::string before;  // the definition line up to the heading
        std::string after;   // the rest of the tail after the turn rate
    };
    const Kind kinds[] = {
        {'P', "P 1 0 1 600 0 100 ", " 100 0 100 0 0 0 0 0 0 0 0 STEP HURT 0 0 0"},
        {'A', "A 5 0 1 1 1 100 ", ""},
        {'Z', "Z 9 0 1 1 1 100 ", " KSTE2 KSTE2 s d 10 1000 a 0 0 -5 _ 0 0"},  // patrols
    };
    struct Heading {
        const char* written;
        int16_t heading;
    };
    // Headings are read with base prefixes, kept to 16 bits, then brought into 0..359. 32767 - 91
    // * 360 = 7. -32768 + 92 * 360 = 352. 70000 first becomes 4464, and 4464 - 12 * 360 = 144, not
    // the 160 that 70000 mod 360 would give.
    const Heading headings[] = {{"32767", 7}, {"0x7FFF", 7}, {"-32768", 352}, {"70000", 144}, {"-1", 359},
                                {"360", 0},   {"-360", 0},   {"359", 359},    {"0", 0}};
    const std::string at = "\nLevel " + levelFile() + " line 7: Object ";
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.before);
        for (const Heading& h : headings) {
            SCOPED_TRACE(h.written);
            // The heading is followed by a turn rate of 10.
            read(kIni + kSprite + k.before + h.written + " 10" + k.after + "\n");
            const auto* actor = dynamic_cast<const ch::ActorObject*>(object(k.code));
            ASSERT_NE(actor, nullptr);
            EXPECT_EQ(actor->placement.heading, h.heading);
            if (const auto* monster = dynamic_cast<const ch::MonsterObject*>(actor)) {
                // A monster copies the normalised heading into its patrol heading and its idle
                // direction.
                EXPECT_EQ(monster->chaseState.patrolHeading, h.heading);
                EXPECT_EQ(monster->idleState.direction, h.heading);
            }
        }
        // The two ends of the accepted range.
        for (const char* rate : {"0", "359"}) {
            read(kIni + kSprite + k.before + "90 " + rate + k.after + "\n");
            EXPECT_EQ(object(k.code)->placement.turnRate, std::stoi(rate));
        }
        // The error repeats the rate as written, so "-32768" appears unchanged in the text.
        for (const char* rate : {"360", "400", "32767", "-1", "-32768"}) {
            EXPECT_EQ(readError(kIni + kSprite + k.before + "90 " + rate + k.after + "\n"),
                      at + k.code + ": turn rate " + rate + " is not 0..359");
        }
    }
}

TEST_F(ProjectReaderTest, TheFileNameIsFormedFromTheLevelPath) {
    // The project file has to be found in the same directory as the level path.
    std::filesystem::create_directory(dir.file("Maps"));
    const std::string path = dir.file("Maps/LEVEL1-1.DAT");
    description = std::make_unique<LevelDescription>();
    // LEVEL1-1.DAT becomes level1-1.lv: the file name is lower-cased and the extension replaced,
    // while the directory part keeps its case.
    EXPECT_EQ(ch::test::raisedText(
                  [&] { ch::readProject(services, ch::LevelObjectFactory{}, path, *description); }),
              "\nFile open error " + dir.file("Maps/level1-1.lv"));

    // Once that file exists, the same path reads through to the end.
    ch::test::writeFile(dir.file("Maps/level1-1.lv"), kIni + kSprite);
    ch::readProject(services, ch::LevelObjectFactory{}, path, *description);
    EXPECT_EQ(description->cellSide, 1024);
}

}  // namespace
