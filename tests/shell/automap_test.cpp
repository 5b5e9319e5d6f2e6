// The map on Tab as golden frames: a small level with a door of every kind, a grating, a secret door, a
// raised floor, a lava pool and the way on, mapped from what one view of the player saw. Compared exactly
// with the pictures under tests/golden; --update-golden writes them again (then look at them).
#include <gtest/gtest.h>

#include <string>

#include "formats/archive.h"
#include "formats/images.h"
#include "graphics/canvas.h"
#include "graphics/display.h"
#include "graphics/shading.h"
#include "objects/factory.h"
#include "objects/player.h"
#include "picture.h"
#include "render/rasteriser.h"
#include "shell/automap.h"
#include "support/golden.h"
#include "support/level_pieces.h"
#include "support/temp_dir.h"
#include "world/faces.h"
#include "world/view.h"
#include "world/world.h"

namespace ch {
namespace {

// Two rooms one above the other on the map. The lower one holds the player (facing north), a raised
// floor in its west corner and a lava pool in its east one; its north wall has, from west to east, a
// grating, a plain door, a yellow, a blue and a green door, and a secret door at the east end. Through
// the grating the player sees part of the upper room, where the way on lies.
const std::string kFixture =
    "[Game Ini]\nLevel Width=12\nLevel Height=1\nLevel Length=9\nCell Side=1024\nCell Height=1536\n"
    "[Palette]\nPalette=STONE_PAL\n[Light]\nLight=STONE_LIGHT\n"
    "[Game Object]\n"
    "Sprite=STONE_FLOOR 0\n"
    ". 0 16 16 0 0 1536 STONE_CEIL STONE_FLOOR STONE_STEP STONE_STEP\n"
    "^ 0 16 16 256 0 1280 STONE_CEIL STONE_FLOOR STONE_STEP STONE_STEP\n"
    "Sprite=LAVA 0\n"
    "L 12 16 16 -128 0 1664 STONE_CEIL STONE_FLOOR LAVA_STEP LAVA_STEP 0 -72\n"
    "Flic=STONE_WALL1\n"
    "X 2 2 16 1536 0\n"
    "Sprite=GRATING 8\n"
    "G 4 8 16 0 0\n"
    "Sprite=DOOR1 256\n"
    "D 7 0 16 0 0 0 1 3000\n"
    "B 7 0 16 0 0 2 0 0\n"
    "V 7 0 16 0 0 4 0 0\n"
    "Sprite=DOOR_YELLOW 256\n"
    "Y 7 0 16 0 0 1 0 0\n"
    "Sprite=STONE_SECRET 256\n"
    "S 7 0 16 0 0 8 0 0\n"
    "Sprite=PORTAL 8\n"
    "E 3 24 16 0 0 1000 0 The way on\n"
    "Sprite=AIM 8\n"
    "Flic=SHOT_SWING\n"
    "1 8 72 16 0 0 768 0 BLOOD 25 PUFF\n"
    "0 6 8 16 0 0\n"
    "Sprite=STONE_FLOOR 0\n"
    "M 1 0 16 600 0 200 0 10 100 0 100 0 0 0 0 0 0 0 0 STEP HURT 0 0 0\n"
    "[TMap]\n"
    "XXXXXXXXXXXX\n"
    "X..........X\n"
    "X.E........X\n"
    "X..........X\n"
    "XGXDXYXBXVSX\n"
    "X..........X\n"
    "X....M.....X\n"
    "X..........X\n"
    "XXXXXXXXXXXX\n"
    "[FCMap]\n"
    "............\n"
    "............\n"
    "............\n"
    "............\n"
    "............\n"
    ".^^......LL.\n"
    ".^^......LL.\n"
    "............\n"
    "............\n";

struct MapFrame {
    const char* name;
    int32_t width, height;
    int16_t heading;
    bool rotating;
};

// North up at the smallest and the largest video mode, and turned with a player looking 30 degrees west of
// north.
constexpr MapFrame kFrames[] = {
    {"map-320x200", 320, 200, 0, false},
    {"map-1024x768", 1024, 768, 0, false},
    {"mapturned-1024x768", 1024, 768, 30, true},
};

content::Picture drawMap(const MapFrame& f) {
    test::LevelPieces pieces;
    test::TempDir dir;
    BufferDisplay display(pieces.frame, PixelFormat::Rgb565, 0);
    uint16_t* base = display.SetVideoMode(f.width, f.height, 16);
    ScreenCanvas canvas(pieces.frame, display, base, f.width, f.height);
    ResourceArchive archive(pieces.blocks, pieces.log, std::string(CH_BUILT_DATA_DIR) + "/ch-1.dat");
    ShadingTables shading(pieces.blocks, pieces.log);
    pieces.services.archive = &archive;
    pieces.services.shading = &shading;
    ScrollCache scroll(pieces.blocks);
    content::Picture picture(f.width, f.height);
    test::writeFile(dir.file("map.lv"), kFixture);
    {
        World world(pieces.services, LevelObjectFactory{}, dir.file("map.lv"));
        Placement eye = pieces.services.player->placement;
        eye.heading = f.heading;

        const LevelServices& s = pieces.services;
        Rasteriser rasteriser(canvas, {s.blocks, s.frame, s.view.lightEdge, s.view.lightStep}, scroll);
        View view;
        ViewSetup setup;
        setup.canvasWidth = static_cast<int16_t>(f.width);
        setup.canvasHeight = static_cast<int16_t>(f.height);
        setup.viewSize = 32;
        setup.canvas = &canvas;
        view.renderViewWithoutThinking(world, eye, setup);

        Automap map;
        map.startLevel(world, PixelFormat::Rgb565);
        map.noteSeen(view.visibleCells());
        view.finishView(world, 1, rasteriser);
        map.setRotating(f.rotating);
        map.draw(canvas, world, eye, pieces.angles);

        for (int32_t y = 0; y < f.height; ++y) {
            for (int32_t x = 0; x < f.width; ++x) {
                picture.at(x, y) = content::unpackPixel(pieces.frame.rows[static_cast<size_t>(y)][x]);
            }
        }
    }
    archive.ReleaseAll();
    return picture;
}

TEST(AutomapGolden, TheMapOfWhatThePlayerSawLooksAsItDid) {
    for (const MapFrame& f : kFrames) {
        test::expectGolden(std::string(CH_GOLDEN_DIR) + "/" + f.name + ".png", drawMap(f));
    }
}

}  // namespace
}  // namespace ch
