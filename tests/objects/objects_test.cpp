/*
 * Checks how level object definitions become objects. Small sprite and flic files are assembled
 * byte by byte into an archive, the fixture loads it, and create() feeds one definition plus a
 * tail string through createObject. One test reads tail numbers and lines directly. The others
 * build each kind and inspect its fields, check which kinds make no object or let a shot pass,
 * check how a door draws from a private copy of its picture, and check the exact error each
 * damaged tail raises. The fixture's destructor then checks that no counted block is still live.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/messages.h"
#include "base/timed_actions.h"
#include "formats/archive.h"
#include "formats/flic.h"
#include "formats/loaders.h"
#include "graphics/angles.h"
#include "graphics/frame_buffer.h"
#include "objects/decorations.h"
#include "objects/door.h"
#include "objects/factory.h"
#include "objects/hazard_floor.h"
#include "objects/item.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "objects/projectile.h"
#include "objects/trigger.h"
#include "objects/weapon.h"
#include "pixels/image.h"
#include "support/errors.h"
#include "support/level_pieces.h"
#include "support/recording_panel.h"
#include "support/temp_dir.h"
#include "world/cell_object.h"
#include "world/definition_line.h"
#include "world/game_state.h"
#include "world/services.h"

namespace {

using namespace ch;

// Accumulates bytes in little-endian order; each writer returns the builder so calls chain, as the
// flic header does.
struct Bytes {
    std::vector<uint8_t> b;
    // Writes the low 8 bits then the next 8, dropping anything above 16 bits, so u16(0x1234)
    // appends 0x34 then 0x12.
    Bytes& u16(int v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    // Writes the low half before the high half, so u32(0x12345678) appends 78 56 34 12; the masks
    // keep each half to 16 bits even for a negative value.
    Bytes& u32(int32_t v) { return u16(v & 0xFFFF).u16((v >> 16) & 0xFFFF); }
};

// A picture of 1 x 1 pixel in the file layout, its pixel value telling pictures apart.
void picture(Bytes& out, uint16_t pixel) {
    Image header;
    header.width = 1;
    header.height = 1;
    header.byteCount = 2;
    // The header goes through writeImageHeader so its layout matches what the loaders read;
    // byteCount 2 is the size of the single 16-bit pixel appended after it.
    std::vector<uint8_t> bytes(kImageFileHeaderSize);
    writeImageHeader(header, bytes.data());
    out.b.insert(out.b.end(), bytes.begin(), bytes.end());
    out.u16(pixel);
}

// A flic of count frames, degrees per direction and frames per direction as given; frame j has delay
// 100 + j.
std::vector<uint8_t> flicBytes(int16_t degrees, int16_t perDirection, int16_t count) {
    Bytes out;
    // Header: degrees per direction, frames per direction, frame count, then a zero 16-bit and a
    // zero 32-bit field, 12 bytes in all.
    out.u16(degrees).u16(perDirection).u16(count).u16(0).u32(0);
    for (int j = 0; j < count; ++j) {
        // One 10-byte record per frame carrying its delay; all records come before any picture, so
        // the pictures start after count records.
        out.u16(100 + j).u16(0).u16(0).u32(0);
    }
    for (int j = 0; j < count; ++j) {
        picture(out, static_cast<uint16_t>(j + 1));
    }
    return out.b;
}

std::vector<uint8_t> spriteBytes(uint16_t pixel) {
    Bytes out;
    picture(out, pixel);
    return out.b;
}

class ObjectsTest : public ::testing::Test, protected test::LevelPieces {
  protected:
    ObjectsTest() {
        WriteArchive(log, dir.file("level.dat"),
                     {
                         {"PIC", spriteBytes(7)},
                         {"CEIL", spriteBytes(8)},
                         {"FLOOR", spriteBytes(9)},
                         {"SIDE", flicBytes(0, 1, 1)},
                         {"WALK", flicBytes(90, 2, 8)},  // four directions of two frames
                         {"HIT", flicBytes(0, 3, 3)},
                         {"DIE", flicBytes(0, 4, 4)},
                         {"BLOOD", flicBytes(0, 1, 1)},
                         {"BOOM", flicBytes(0, 2, 2)},
                     });
        archive = std::make_unique<ResourceArchive>(blocks, log, dir.file("level.dat"));
        services.archive = archive.get();
        // The player case expects livesLeft to copy this value of 4.
        state.lives = 4;
    }

    ~ObjectsTest() override {
        // The archive, built with blocks, is released before the count is read, so only blocks
        // kept by something else are reported as leaked.
        archive.reset();
        EXPECT_EQ(blocks.liveBlocks(), 0) << "a counted block was leaked";
    }

    // Each call loads by name; the checks compare these pointers with the ones objects keep, so
    // they rely on a repeated load of one name giving the same object.
    Image* sprite(const char* name) { return LoadSprite(*archive, frame.format, name); }
    Flic* flic(const char* name) { return LoadFlic(*archive, frame.format, name); }

    // Creates the object of one definition line whose first six fields are given and whose tail follows.
    std::unique_ptr<GameObject> create(int16_t kind, uint16_t flags, const std::string& tail,
                                       Flic* ownFlic = nullptr, char code = 'A') {
        ObjectDefinition definition;
        definition.kind = kind;
        definition.code = static_cast<uint8_t>(code);
        definition.flags = flags;
        // Scale 2 and height 300 are the same for every created object, which is why a wall
        // reports visualHeight 300.
        definition.scale = 2;
        definition.height = 300;
        definition.image = sprite("PIC");
        definition.flic = ownFlic;
        std::istringstream stream(tail);
        // createObject reads the tail fields from this stream; it returns null for kinds without a
        // class and raises on a damaged tail.
        return createObject(services, definition, stream);
    }

    test::TempDir dir;
    std::unique_ptr<ResourceArchive> archive;
};

// How the tail fields are read: numbers in any base, 16-bit fields narrowed, and the rest of a line.
TEST(TailReaders, NumbersAndLines) {
    struct Case {
        const char* text;
        int16_t asInt16;
        int32_t asInt32;
    };
    for (const Case& c : std::vector<Case>{{"0x1F", 31, 31},
                                           {"017", 15, 15},
                                           {"-12", -12, -12},
                                           {"0xFFFF", -1, 65535},
                                           {"70000", 4464, 70000},
                                           {"", 0, 0},
                                           {"word", 0, 0}}) {
        SCOPED_TRACE(c.text);
        // Two streams, because each reader consumes the text it reads.
        std::istringstream a(c.text);
        std::istringstream b(c.text);
        // With basefield unset the base comes from the prefix: 0x means hex and a leading 0 octal,
        // so 017 reads 15. readInt16 narrows to 16 bits, turning 0xFFFF into -1 and 70000 into
        // 70000 - 65536 = 4464; empty or non-numeric text gives 0.
        a.unsetf(std::ios_base::basefield);
        b.unsetf(std::ios_base::basefield);
        EXPECT_EQ(readInt16(a), c.asInt16);
        EXPECT_EQ(readInt32(b), c.asInt32);
    }

    struct LineCase {
        const char* text;
        size_t limit;
        const char* expected;
        const char* nextLine;
    };
    for (const LineCase& c :
         std::vector<LineCase>{{"5  two blanks\nafter", 40, " two blanks", "after"},
                               {"5 dos line\r\nafter", 40, "dos line", "after"},
                               {"5\nafter", 40, "", "after"},  // no text: the next line stays the next line
                               {"5 abcdefghij", 4, "abcd", ""},
                               {"5", 40, "", ""}}) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        // readRestOfLine drops the one separator after the number but keeps a second blank, strips
        // a trailing carriage return, stops at limit characters, and leaves the following line
        // unread.
        EXPECT_EQ(readInt16(in), 5);
        EXPECT_EQ(readRestOfLine(in, c.limit), c.expected);
        std::string next;
        std::getline(in, next);
        EXPECT_EQ(next, c.nextLine);
    }
}

// One definition line per kind through the factory; each case checks what construction and the tail
// leave in the object.
TEST_F(ObjectsTest, EveryKindFromItsDefinitionLine) {
    test::RecordingPanel panel;
    // The recording panel lets the player case read back the health and ammo shown when the player
    // is built.
    services.panel = &panel;
    // These start non-zero so the monster case can show that by then the kill count and both
    // jitter indices read 0.
    state.kills = 9;
    services.jitter = ProjectileJitter{2, 3};

    struct Case {
        const char* name;
        int16_t kind;
        uint16_t flags;
        const char* tail;
        Flic* ownFlic;
        std::function<void(GameObject&)> check;
    };
    const std::vector<Case> cases{
        {"cell", 0, 0x10, "-7000 CEIL FLOOR SIDE SIDE", nullptr,
         [&](GameObject& o) {
             // A negative ceiling height is kept as its magnitude: -7000 gives 7000.
             auto& cell = dynamic_cast<CellObject&>(o);
             EXPECT_EQ(cell.ceilingHeight, 7000);
             EXPECT_EQ(cell.floorImage(), sprite("FLOOR"));
         }},
        {"player", 1, 0x18, "0x10 90 8 100 50 200 150 4 5 6 7 8 9 012 STEP OUCH 1 2 3", nullptr,
         [&](GameObject& o) {
             // The hex 0x10 and octal 012 fields read as move speed 16 and attribute 10.
             auto& player = dynamic_cast<PlayerObject&>(o);
             EXPECT_EQ(player.placement.moveSpeed, 16);
             EXPECT_EQ(player.placement.heading, 90);
             EXPECT_EQ(player.placement.turnRate, 8);
             EXPECT_EQ(player.placement.actorMark, 3);
             EXPECT_EQ(player.placement.radius, 238);
             // Eleven numbers fill attributes 0..10, the two sound names come next, and the final
             // 1 2 3 land in slots 12..14 with slot 11 left 0.
             EXPECT_EQ(player.attributes,
                       (std::array<int16_t, 15>{100, 50, 200, 150, 4, 5, 6, 7, 8, 9, 10, 0, 1, 2, 3}));
             EXPECT_EQ(player.firstSoundName, "STEP");
             EXPECT_EQ(player.hurtSoundName, "OUCH");
             EXPECT_EQ(player.isPlayer, 1);
             EXPECT_EQ(player.bobAmplitude, 20);
             EXPECT_EQ(player.aimCone, 30);
             EXPECT_EQ(player.weaponHeightOffset, -100);
             EXPECT_EQ(player.weaponPending, 1);
             EXPECT_EQ(player.livesLeft, 4);
             EXPECT_EQ(services.player, &player);
             EXPECT_EQ(player.count(), 1) << "the player tick runs";
             EXPECT_EQ(panel.health, 100);
             EXPECT_EQ(panel.ammo, 0);
         }},
        {"wall", 2, 0, "", nullptr, [&](GameObject& o) { EXPECT_EQ(o.visualHeight(), 300); }},
        {"item", 3, 0x18, "60 0x20 A message that runs on well beyond the thirty-nine kept", nullptr,
         [&](GameObject& o) {
             // The message keeps its first 39 characters, cut just after "the ".
             auto& item = dynamic_cast<ItemObject&>(o);
             EXPECT_EQ(item.attribute, 60);
             EXPECT_EQ(item.amount, 32);
             EXPECT_EQ(item.message, "A message that runs on well beyond the ");
         }},
        {"panel", 4, 0, "", nullptr,
         [&](GameObject& o) { EXPECT_NE(dynamic_cast<PanelObject*>(&o), nullptr); }},
        {"actor", 5, 0, "0 270 5", nullptr,
         [&](GameObject& o) {
             auto& actor = dynamic_cast<ActorObject&>(o);
             EXPECT_EQ(actor.placement.heading, 270);
             EXPECT_EQ(actor.placement.turnRate, 5);
             EXPECT_EQ(actor.aimCone, 90);
             EXPECT_EQ(actor.isPlayer, 0);
             EXPECT_EQ(actor.ownCode, 'A');
         }},
        {"decoration", 6, 0, "", nullptr,
         [&](GameObject& o) { EXPECT_NE(dynamic_cast<DecorationObject*>(&o), nullptr); }},
        {"door", 7, 0x18, "4 1 3000", nullptr,
         [&](GameObject& o) {
             // The door starts closed, and its definition flags 0x18 are kept in savedFlags.
             auto& door = dynamic_cast<DoorObject&>(o);
             EXPECT_EQ(door.keyMask, 4);
             EXPECT_EQ(door.doorMode, 1);
             EXPECT_EQ(door.autoCloseDelay, 3000);
             EXPECT_EQ(door.doorState, DoorState::Closed);
             EXPECT_EQ(door.steps, 1);
             EXPECT_EQ(door.savedFlags, 0x18);
             // Not passable nor see-through; a door defined see-through does not block sight.
             EXPECT_EQ(door.flags, 0);
         }},
        {"projectile", 8, 0x40, "120 7 BLOOD -25 BOOM", nullptr,
         [&](GameObject& o) {
             // The speed 120 is stored as a negative step and the damage -25 as its magnitude;
             // halfDamage is 25 / 2 rounded down to 12.
             auto& shot = dynamic_cast<ProjectileObject&>(o);
             EXPECT_EQ(shot.placement.step, -120);
             EXPECT_EQ(shot.damage, 25);
             EXPECT_EQ(shot.halfDamage, 12);
             EXPECT_EQ(shot.hitsOwnKind, 1u);
             EXPECT_EQ(shot.bloodFlic, flic("BLOOD"));
             EXPECT_EQ(shot.explosionFlic, flic("BOOM"));
         }},
        {"monster", 9, 0x18,
         "0x40 90 6 HIT DIE grunt groan -150 8000 a 3 2 -20 b -50 4 "
         "A name for the monster that is far longer than forty characters",
         flic("WALK"),
         [&](GameObject& o) {
             // Reading the tail in order: speed 0x40 = 64, heading 90, turn rate 6, the two flics,
             // two sound names, and health -150 (hidden, with 150). Then sight 8000, projectile a,
             // volley 3, pause 2, walk steps -20 (kept as 20), drop b, weapon height -50 and fire
             // frame 4, and finally the name, cut to 40 characters.
             auto& monster = dynamic_cast<MonsterObject&>(o);
             EXPECT_EQ(monster.placement.moveSpeed, 64);
             EXPECT_EQ(monster.hidden, 1);
             EXPECT_EQ(monster.health, 150);
             EXPECT_EQ(monster.initialHealth, 150);
             EXPECT_EQ(monster.stationary, 0);
             EXPECT_EQ(monster.sightRange, 8000);
             EXPECT_EQ(monster.projectileCode, 'a');
             EXPECT_EQ(monster.volley, 3);
             EXPECT_EQ(monster.pause, 2);
             EXPECT_EQ(monster.walkSteps, 20);
             EXPECT_EQ(monster.dropCode, 'b');
             EXPECT_EQ(monster.weaponHeightOffset, -50);
             EXPECT_EQ(monster.fireFrame, 4);
             EXPECT_EQ(monster.text, "A name for the monster that is far longe");
             EXPECT_EQ(monster.attackSoundName, "grunt");
             EXPECT_EQ(monster.deathSoundName, "groan");
             EXPECT_EQ(monster.inactive, 1);
             // Negative walk steps: the chase state patrols along the monster's heading.
             EXPECT_EQ(monster.chaseState.patrol, 1);
             EXPECT_EQ(monster.chaseState.patrolTurn, 1);
             EXPECT_EQ(monster.chaseState.patrolHeading, 90);
             EXPECT_EQ(monster.idleState.flic, flic("WALK"));
             EXPECT_EQ(monster.chaseState.flic, flic("WALK"));
             EXPECT_EQ(monster.meleeState.flic, flic("HIT"));
             EXPECT_EQ(monster.rangedState.flic, flic("HIT"));
             EXPECT_EQ(monster.deathState.flic, flic("DIE"));
             EXPECT_EQ(monster.currentState(), &monster.idleState);
             // Idle at heading 90 faces the second direction: frame 2 of the walk flic.
             EXPECT_EQ(monster.currentImageField, flic("WALK")->frames[2].image);
             EXPECT_EQ(state.kills, 0);
             EXPECT_EQ(services.jitter.pitchIndex, 0);
             EXPECT_EQ(services.jitter.headingIndex, 0);
         }},
        {"stationary monster", 9, 0x18, "0 0 6 HIT DIE s d 40 8000 a 0 0 12 _ 0 0", nullptr,
         [&](GameObject& o) {
             // Speed 0 makes it stationary and a positive health leaves it visible; with no name
             // at the end of the line the text is empty.
             auto& monster = dynamic_cast<MonsterObject&>(o);
             EXPECT_EQ(monster.stationary, 1);
             EXPECT_EQ(monster.hidden, 0);
             EXPECT_EQ(monster.health, 40);
             EXPECT_EQ(monster.walkSteps, 12);
             EXPECT_EQ(monster.chaseState.patrol, 0);
             EXPECT_EQ(monster.text, "");
             EXPECT_EQ(monster.currentImageField, sprite("PIC")) << "no flic: the definition's picture stays";
         }},
        {"weapon", 10, 0x18, "3 2 53 1 Gun", nullptr,
         [&](GameObject& o) {
             // Fields in order: slot, fire frame, attribute, amount, then the message; the weapon
             // enters services.weapons at its slot.
             auto& weapon = dynamic_cast<WeaponObject&>(o);
             EXPECT_EQ(weapon.weaponSlot, 3);
             EXPECT_EQ(weapon.fireFrame, 2);
             EXPECT_EQ(weapon.attribute, 53);
             EXPECT_EQ(weapon.amount, 1);
             EXPECT_EQ(weapon.message, "Gun");
             EXPECT_EQ(services.weapons[3], &weapon);
         }},
        {"hazard floor", 12, 0x10, "7000 CEIL FLOOR SIDE SIDE 0 -5", nullptr,
         [&](GameObject& o) {
             // The attribute 0 and the amount -5 per second are the two fields after the four
             // picture names.
             auto& hazard = dynamic_cast<HazardFloorObject&>(o);
             EXPECT_EQ(hazard.attribute, 0);
             EXPECT_EQ(hazard.amountPerSecond, -5);
             EXPECT_EQ(hazard.frameIndex, 30);
             EXPECT_EQ(hazard.frameDelay, 0);
             EXPECT_EQ(hazard.floorImage(), sprite("PIC")) << "its own picture is the floor";
         }},
        {"trigger", 13, 0x10, "7000 CEIL FLOOR SIDE SIDE D -2 a b  c d", nullptr,
         [&](GameObject& o) {
             // The spawn list gathers the codes after the value with every blank dropped, even the
             // double one before c.
             auto& trigger = dynamic_cast<TriggerObject&>(o);
             EXPECT_EQ(trigger.targetCode, 'D');
             EXPECT_EQ(trigger.value, -2);
             EXPECT_EQ(trigger.spawnList, "abcd");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each object is destroyed at the end of its iteration, which the checks after the loop
        // depend on.
        std::unique_ptr<GameObject> object = create(c.kind, c.flags, c.tail, c.ownFlic);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->kind, c.kind);
        EXPECT_EQ(object->code, 'A');
        c.check(*object);
    }
    // Gone objects leave neither the player registration nor the weapon table behind.
    EXPECT_EQ(services.player, nullptr);
    EXPECT_EQ(services.weapons[3], nullptr);
}

TEST_F(ObjectsTest, KindsWithoutAClassMakeNoObject) {
    // Kinds 11 and 14 and a negative kind have no class, so the factory returns null.
    for (const int16_t kind : {int16_t{11}, int16_t{14}, int16_t{-1}}) {
        EXPECT_EQ(create(kind, 0, "1 2 3"), nullptr) << kind;
    }
}

// Kinds that ignore act let a shot pass; the base act (walls) stops it.
TEST_F(ObjectsTest, ShotsPassTheKindsThatIgnoreAct) {
    // An actor (kind 5) is the shooter passed to every target's act.
    std::unique_ptr<GameObject> shooter = create(5, 0, "0 0 0");
    struct Case {
        int16_t kind;
        const char* tail;
        bool stops;
    };
    for (const Case& c : std::vector<Case>{{5, "0 0 0", false},
                                           {8, "1 0 BLOOD 1 BOOM", false},
                                           {12, "0 CEIL FLOOR SIDE SIDE 0 1", false},
                                           {13, "0 CEIL FLOOR SIDE SIDE A 0", false},
                                           {2, "", true}}) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<GameObject> target = create(c.kind, 0, c.tail);
        // Objects that ignore act leave the word untouched; the wall's base act clears it to 0.
        uint32_t word = 0x40000;
        target->act(word, shooter.get());
        EXPECT_EQ(word, c.stops ? 0u : 0x40000u);
    }
}

TEST_F(ObjectsTest, DoorDrawsFromItsOwnCopyOfThePicture) {
    std::unique_ptr<GameObject> object = create(7, 0x10, "0 10 0");
    auto& door = dynamic_cast<DoorObject&>(*object);
    EXPECT_EQ(door.flags, ObjectFlag::BlocksSight) << "a door not defined see-through blocks sight";

    Image* shared = sprite("PIC");
    Image* drawn = door.currentImage();
    // The drawn image is the door's own copy, yet it shares the pixel data of the loaded PIC.
    EXPECT_EQ(drawn, &door.imageCopy);
    EXPECT_EQ(drawn->pixels, shared->pixels);

    // Opening changes the scroll of the copy only.
    std::unique_ptr<GameObject> sliding = create(7, 0x10, "0 1 0");
    auto& slidingDoor = dynamic_cast<DoorObject&>(*sliding);
    // With 12 steps and frame index 13 the copy reports scroll step 12. The shared picture keeps
    // steps 1 and step 0, so sliding this door does not alter other users of PIC.
    slidingDoor.steps = 12;
    slidingDoor.frameIndex = 13;
    Image* slid = slidingDoor.currentImage();
    EXPECT_EQ(slid->scrollSteps, 12);
    EXPECT_EQ(slid->scrollStep, 12);
    EXPECT_EQ(shared->scrollSteps, 1);
    EXPECT_EQ(shared->scrollStep, 0);
}

TEST_F(ObjectsTest, DamagedTailsRaise) {
    struct Case {
        int16_t kind;
        const char* tail;
        const char* expected;  // the whole text, or for missing resources the name it must contain
    };
    // Tail fields are counted from 1. A monster line that stops after the walk steps ends before
    // field 14, the drop code.
    for (const Case& c : std::vector<Case>{
             {10, "10 0 50 1 Nothing", "\nObject A: weapon slot 10 is not 0..9"},
             {10, "-1 0 50 1 Nothing", "\nObject A: weapon slot -1 is not 0..9"},
             {1, "0 0 400 100 50 200 150 4 5 6 7 8 9 012 STEP OUCH 1 2 3",
              "\nObject A: turn rate 400 is not 0..359"},
             {5, "0 0 -1", "\nObject A: turn rate -1 is not 0..359"},
             {9, "1 0 360 HIT DIE s d 1 1 a 0 0 0 _ 0 0", "\nObject A: turn rate 360 is not 0..359"},
             {9, "1 0 1 NOPE DIE s d 1 1 a 0 0 0 _ 0 0", "NOPE"},
             {8, "1 0 BLOOD 1 NOPE", "NOPE"},
             // A field that is missing or does not read is named, not read as 0 or as an empty name that
             // fails later: alike for doors, actors and monsters.
             {7, "1 0", "\nObject A: the line ends before tail field 3"},
             {7, "", "\nObject A: the line ends before tail field 1"},
             {7, "1 open 5", "\nObject A: tail field 2 (open) is not a number"},
             {5, "1 0", "\nObject A: the line ends before tail field 3"},
             {9, "1 0 1", "\nObject A: the line ends before tail field 4"},
             {9, "99999999999999 0 1 HIT DIE s d 1 1 a 0 0 0 _ 0 0",
              "\nObject A: tail field 1 (99999999999999) is not -2147483648..2147483647"},
             {9, "1 0 1 HIT DIE s d 1 1 a 0 0 0", "\nObject A: the line ends before tail field 14"},
         }) {
        SCOPED_TRACE(c.tail);
        const std::string raised = test::raisedText([&] { create(c.kind, 0, c.tail); });
        // A leading newline marks a text compared whole; other entries are resource names that
        // only need to appear somewhere in the message.
        if (c.expected[0] == '\n') {
            EXPECT_EQ(raised, c.expected);
        } else {
            EXPECT_NE(raised.find(c.expected), std::string::npos) << raised;
        }
    }
    // None of the failed lines, including the weapon slots 10 and -1, leaves a weapon registered.
    EXPECT_EQ(services.weapons, (std::array<WeaponObject*, 10>{}));
}

}  // namespace
