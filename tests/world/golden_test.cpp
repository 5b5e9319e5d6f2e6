// Golden frames: the renderer is integer only, so a level, a viewpoint and a canvas size give the same
// pixels on every machine. The frames under tests/golden are compared exactly; run the test with
// --update-golden (after a change meant to alter them) to write them again, then look at them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/command_word.h"
#include "formats/archive.h"
#include "formats/images.h"
#include "graphics/canvas.h"
#include "graphics/display.h"
#include "graphics/shading.h"
#include "objects/door.h"
#include "objects/factory.h"
#include "objects/hazard_floor.h"
#include "objects/item.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "objects/projectile.h"
#include "objects/trigger.h"
#include "objects/weapon.h"
#include "picture.h"
#include "render/camera.h"
#include "render/rasteriser.h"
#include "support/golden.h"
#include "support/level_pieces.h"
#include "world/faces.h"
#include "world/view.h"
#include "world/world.h"

namespace ch {

bool updateGolden = false;

namespace {

// A 5-5-5 pixel as the 5-6-5 pixel of the same colour.
uint16_t widen555(uint16_t p) {
    const uint16_t green = (p >> 5) & 31;
    return static_cast<uint16_t>(((p >> 10) & 31) << 11 | (green << 1 | green >> 4) << 5 | (p & 31));
}

struct Viewpoint {
    const char* name;
    const char* level;
    int32_t x, z;
    int16_t heading;
    int32_t pitch;
    int16_t doorStep = 0;     // every door of the level drawn at this step of its opening (0: as built)
    int16_t weaponSlot = 0;   // the player holds this weapon, raised, drawn over the view (0: none)
    int16_t firePasses = -1;  // passes of the timed actions after the trigger was pulled (-1: not fired)
    char monster = 0;         // this monster is turned to monsterHeading (0: none)
    int16_t monsterHeading = 0;
    int16_t deathPasses = -1;  // passes of the timed actions since the monster was killed (-1: alive)
    bool breakDoors = false;   // every breakable door of the level shot to pieces
    int16_t burstPasses = -1;  // passes of the timed actions after the fired shot burst (-1: not waited for)
};

// Level 1's great hall from its south end, the dais ahead; the corridor north to the guardroom, from its
// foot; the test level's grating; looking up with the horizon shifted; a brazier standing down the hall; the
// crypt's floor, its low ceiling and the steps up to the yellow door's doorway meeting at a slant; the dais's
// steps seen looking up; looking down at the floor right beside the camera, whose cells reach into the view
// from beside and behind it; the door from the guardroom into the great hall half open; level 2's grating
// door on the duct, closed.
constexpr Viewpoint kViewpoints[] = {
    {"hall", "level1", 15872, 12800, 0, 0},
    {"passage", "level1", 26112, 4608, 0, 0},
    {"grating", "test", 3584, 9728, 270, 0},
    {"lookup", "level1", 15872, 12800, 0, 60},
    {"brazier", "level1", 15872, 12800, 300, 0},
    {"slant", "level1", 11776, 26112, 150, 0},
    {"steps", "level1", 15872, 16896, 0, 60},
    {"down", "level1", 12030, 13300, 133, -66},
    {"door", "level1", 23552, 13824, 90, 0, 6},
    {"gratingdoor", "level2", 3584, 10752, 0, 0},
    // Each weapon in the player's hands in the hall: the pole axe and the axe at rest, the gun and the
    // machine gun at their muzzle flash with the bullet leaving, the staff's bolt in flight.
    {"poleaxe", "level1", 11776, 12800, 0, 0, 0, 1},
    {"gun", "level1", 11776, 12800, 0, 0, 0, 2, 1},
    {"axe", "level1", 11776, 12800, 0, 0, 0, 3},
    {"machinegun", "level1", 11776, 12800, 0, 0, 0, 4, 1},
    {"staff", "level1", 11776, 12800, 0, 0, 0, 5, 14},
    // Level 1's brute in the banner hall, seen from three cells west: facing the viewer, turned to its left,
    // and falling in its death.
    {"brutefront", "level1", 23552, 28160, 270, 0, 0, 0, -1, 'b', 90},
    {"bruteside", "level1", 23552, 28160, 270, 0, 0, 0, -1, 'b', 180},
    {"brutedying", "level1", 23552, 28160, 270, 0, 0, 0, -1, 'b', 90, 5},
    // The rotten door in the yard's south wall shot to pieces: the closet behind it shows through.
    {"brokendoor", "level1", 4608, 11008, 180, 0, 0, 0, -1, 0, 0, -1, true},
    // The staff's bolt burst on the great hall's north wall, its middle where it struck.
    {"burst", "level1", 19968, 17408, 0, 0, 0, 5, 0, 0, 0, -1, false, 2},
};

// Breaks every breakable door of the world as a shot does.
void breakDoors(World& world) {
    for (int code = 0; code < 256; ++code) {
        if (auto* door = dynamic_cast<DoorObject*>(world.object(static_cast<uint8_t>(code)))) {
            if (door->doorMode == DoorMode::Breakable) {
                uint32_t hit = Command::Hit;
                door->act(hit, nullptr);
            }
        }
    }
}

// Whether a shot of the world has burst (and is playing its end flic).
bool shotBurst(World& world) {
    for (int code = 0; code < 256; ++code) {
        if (auto* shot = dynamic_cast<ProjectileObject*>(world.object(static_cast<uint8_t>(code)))) {
            if (shot->hasFlag(ObjectFlag::InFlight) && shot->exploded == 1) {
                return true;
            }
        }
    }
    return false;
}

// Sets every door of the world at the given step of its opening, as its opening action leaves it.
void openDoors(World& world, int16_t step) {
    for (int code = 0; code < 256; ++code) {
        if (auto* door = dynamic_cast<DoorObject*>(world.object(static_cast<uint8_t>(code)))) {
            door->steps = DoorObject::kOpeningSteps;
            door->frameIndex = step;
            door->flags =
                static_cast<uint16_t>((door->flags | ObjectFlag::SeeThrough) & ~ObjectFlag::BlocksSight);
        }
    }
}

// Pure magenta with the low green bit set, in both pixel layouts: no picture of the game holds it, so a
// pixel still holding it after a frame is one the view never wrote.
uint16_t sentinelFor(PixelFormat format) {
    return format == PixelFormat::Rgb565 ? uint16_t{0xF83F} : uint16_t{0x7C1F | 0x0020};
}

// Draws the viewpoint into a canvas first painted with background; unwritten, when given, receives the
// number of pixels still holding it afterwards.
content::Picture drawFrame(const Viewpoint& v, int32_t width, int32_t height, PixelFormat format,
                           uint16_t background = 0, int32_t* unwritten = nullptr) {
    test::LevelPieces pieces;
    BufferDisplay display(pieces.frame, format, 0);
    uint16_t* base = display.SetVideoMode(width, height, 16);
    ScreenCanvas canvas(pieces.frame, display, base, width, height);
    const std::string data = std::string(CH_BUILT_DATA_DIR) + "/";
    ResourceArchive archive(pieces.blocks, pieces.log, data + "ch-1.dat");
    ShadingTables shading(pieces.blocks, pieces.log);
    pieces.services.archive = &archive;
    pieces.services.shading = &shading;
    ScrollCache scroll(pieces.blocks);
    content::Picture picture(width, height);
    canvas.SetClip(0, 0, width, height);
    canvas.foreground = background;
    canvas.FillRect(0, 0, width - 1, height - 1);
    {
        World world(pieces.services, LevelObjectFactory{}, data + v.level + "-1.lv");
        if (v.doorStep > 0) {
            openDoors(world, v.doorStep);
        }
        if (v.breakDoors) {
            breakDoors(world);
        }
        WeaponObject* weapon = nullptr;
        Placement p = world.startPlacement;
        p.x = v.x;
        p.z = v.z;
        p.heading = v.heading;
        p.y = -(world.objectAt(Layer::Floor, world.cellIndexAt(v.x, v.z))->height + 600);
        if (v.monster != 0) {
            // The viewer stands at the camera, so the monster shows the side that faces it.
            pieces.services.player->placement = p;
            auto& monster = dynamic_cast<MonsterObject&>(*world.object(static_cast<uint8_t>(v.monster)));
            monster.placement.heading = v.monsterHeading;
            if (v.deathPasses >= 0) {
                uint32_t hit = Command::Hit;
                monster.health = 1;
                monster.act(hit, world.object('1'));
                for (int pass = 0; pass < v.deathPasses; ++pass) {
                    pieces.scheduler.runTimedActions();
                }
            }
        }
        if (v.weaponSlot > 0) {
            PlayerObject& player = *pieces.services.player;
            player.placement = p;
            player.give(static_cast<int16_t>(50 + v.weaponSlot), 100);
            weapon = player.weapons[static_cast<size_t>(v.weaponSlot)];
            // Taken up: it no longer lies in the level.
            std::replace(world.thingLayer.begin(), world.thingLayer.end(), weapon->code, uint8_t{' '});
            for (int pass = 0; pass < 4; ++pass) {
                pieces.scheduler.runTimedActions();
            }
            if (v.firePasses >= 0) {
                weapon->trigger();
                for (int pass = 0; pass < v.firePasses; ++pass) {
                    pieces.scheduler.runTimedActions();
                }
            }
            if (v.burstPasses >= 0) {
                for (int pass = 0; pass < 100 && !shotBurst(world); ++pass) {
                    pieces.scheduler.runTimedActions();
                }
                EXPECT_TRUE(shotBurst(world)) << "the shot never burst";
                for (int pass = 0; pass < v.burstPasses; ++pass) {
                    pieces.scheduler.runTimedActions();
                }
            }
        }
        const LevelServices& s = pieces.services;
        Rasteriser rasteriser(canvas, {s.blocks, s.frame, s.view.lightEdge, s.view.lightStep}, scroll);
        View view;
        ViewSetup setup;
        setup.canvasWidth = static_cast<int16_t>(width);
        setup.canvasHeight = static_cast<int16_t>(height);
        setup.viewSize = 32;
        setup.canvas = &canvas;
        view.renderView(world, p, setup, v.pitch);
        rasteriser.setCamera(view.camera());
        const Camera camera = *view.camera();
        view.finishView(world, 0, rasteriser);
        if (weapon != nullptr) {
            pieces.services.canvas = &canvas;
            pieces.services.camera = &camera;
            weapon->drawOverlay();
        }
        if (unwritten != nullptr) {
            *unwritten = 0;
        }
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                if (unwritten != nullptr && pieces.frame.rows[static_cast<size_t>(y)][x] == background) {
                    ++*unwritten;
                }
                // Widening 5 and 6 bits to 8 loses nothing, so the comparison stays exact.
                const uint16_t pixel = pieces.frame.rows[static_cast<size_t>(y)][x];
                picture.at(x, y) = format == PixelFormat::Rgb565 ? content::unpackPixel(pixel)
                                                                 : content::unpackPixel(widen555(pixel));
            }
        }
    }
    archive.ReleaseAll();
    return picture;
}

TEST(GoldenFrames, TheShippedLevelsLookAsTheyDid) {
    const struct { int32_t width, height; } sizes[] = {{320, 200}, {640, 480}};
    for (const Viewpoint& v : kViewpoints) {
        for (const auto& size : sizes) {
            for (const PixelFormat format : {PixelFormat::Rgb555, PixelFormat::Rgb565}) {
                const std::string name = std::string(v.name) + "-" + std::to_string(size.width) + "x" +
                                         std::to_string(size.height) +
                                         (format == PixelFormat::Rgb565 ? "-565" : "-555") + ".png";
                test::expectGolden(std::string(CH_GOLDEN_DIR) + "/" + name,
                                   drawFrame(v, size.width, size.height, format));
            }
        }
    }
}

// Every viewpoint looks at walls, floors and ceilings in every direction, so the view must write every
// pixel of its rectangle (here the whole canvas): its edge rows and columns, the seams where floors and
// ceilings meet walls and steps, and the floor beside the camera.
TEST(GoldenFrames, TheViewWritesEveryPixelAtEveryVideoMode) {
    const struct { int32_t width, height; } sizes[] = {{320, 200}, {320, 240}, {640, 480}, {1024, 768}};
    for (const Viewpoint& v : kViewpoints) {
        for (const auto& size : sizes) {
            for (const PixelFormat format : {PixelFormat::Rgb555, PixelFormat::Rgb565}) {
                SCOPED_TRACE(std::string(v.name) + " " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + (format == PixelFormat::Rgb565 ? " 565" : " 555"));
                int32_t unwritten = -1;
                drawFrame(v, size.width, size.height, format, sentinelFor(format), &unwritten);
                EXPECT_EQ(unwritten, 0);
            }
        }
    }
}

}  // namespace
}  // namespace ch

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--update-golden") == 0) {
            ch::updateGolden = true;
        }
    }
    return RUN_ALL_TESTS();
}
