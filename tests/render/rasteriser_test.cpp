#include "render/rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/images.h"
#include "graphics/canvas.h"
#include "graphics/display.h"
#include "render/camera.h"
#include "support/level_pieces.h"

namespace ch {
namespace {

constexpr uint16_t kBackground = 0x1111;

// A canvas over the memory display with a rasteriser, as the game builds them.
class RasteriserTest : public ::testing::Test, protected test::LevelPieces {
  protected:
    MemoryDisplay display{frame, blocks};
    ScrollCache scroll{blocks};
    std::unique_ptr<ScreenCanvas> canvas;
    std::unique_ptr<Rasteriser> raster;
    Camera camera;
    std::vector<Image*> images;

    void SetUp() override { make(64, 48); }
    void TearDown() override {
        raster.reset();
        for (Image* image : images) {
            FreeImage(blocks, image);
        }
    }

    void make(int32_t w, int32_t h) {
        raster.reset();
        uint16_t* base = display.SetVideoMode(w, h, 16);
        canvas = std::make_unique<ScreenCanvas>(frame, display, base, w, h);
        canvas->SetClip(0, 0, w, h);
        raster = std::make_unique<Rasteriser>(
            *canvas, RasterSources{blocks, frame, services.view.lightEdge, services.view.lightStep}, scroll);
        camera.cx = static_cast<int16_t>(w / 2);
        camera.cy = static_cast<int16_t>(h / 2);
        camera.focal = 32 * 32768;
        camera.focalShifted = 32;
        raster->setCamera(&camera);
        clear();
    }
    void clear() {
        for (int32_t y = 0; y < canvas->height; ++y) {
            for (int32_t x = 0; x < canvas->width; ++x) {
                frame.rows[y][x] = kBackground;
            }
        }
        raster->resetDepth();
    }
    uint16_t at(int32_t x, int32_t y) const { return frame.rows[y][x]; }
    std::vector<uint16_t> snapshot() const {
        std::vector<uint16_t> pixels;
        for (int32_t y = 0; y < canvas->height; ++y) {
            pixels.insert(pixels.end(), frame.rows[y], frame.rows[y] + canvas->width);
        }
        return pixels;
    }
    int32_t changedPixels() const {
        int32_t n = 0;
        for (const uint16_t p : snapshot()) {
            n += p != kBackground ? 1 : 0;
        }
        return n;
    }
    // A picture whose texel at storage index i is texel(i); distinct values make the mapping visible.
    template <typename Texel>
    Image* picture(int16_t w, int16_t h, uint16_t flags, Texel texel) {
        Image* image = CreateImage(blocks, w, h, flags);
        images.push_back(image);
        for (int32_t i = 0; i < w * h; ++i) {
            image->pixels[i] = texel(i);
        }
        return image;
    }
    Image* solid(int16_t w, int16_t h, uint16_t flags, uint16_t colour) {
        return picture(w, h, flags, [colour](int32_t) { return colour; });
    }
    // A screen-space quad from (x1, y1) to (x2, y2) at one depth, in the order the faces give.
    static PolyQuad box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t depth) {
        return {{{x1, y1, depth}, {x2, y1, depth}, {x2, y2, depth}, {x1, y2, depth}}};
    }
};

TEST(RasteriserLight, WallAndFloorRules) {
    struct Case {
        int64_t depth;
        int32_t edge;
        int32_t step;
        int32_t wall;
        int32_t floor;
    };
    const Case cases[] =
        {
            {0, 512, 384, 32, 32},
            {512, 512, 384, 32, 32},
            {513, 512, 384, 31, 31},
            {895, 512, 384, 31, 31},
            {896, 512, 384, 30, 30},
            {12416, 512, 384, 0, 0},  // the last step reaches 0 before the end of the ramp
            {12799, 512, 384, 0, 0},
            {12800, 512, 384, 0, 1},  // past the ramp: walls go black, floors keep level 1
            {50000, 512, 384, 0, 1},
            {-1, 512, 384, 0, 32},  // unsigned for walls (a huge depth), signed for floors
            {0, -1, 384, 32, 31},   // an edge of -1 is the largest unsigned value for walls
            {600, 512, 0, 0, 1},    // no step: everything past the edge is at the end of the ramp
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.edge << " " << c.step);
        EXPECT_EQ(wallLightLevel(static_cast<uint32_t>(c.depth), c.edge, c.step), c.wall);
        EXPECT_EQ(floorLightLevel(static_cast<int32_t>(c.depth), c.edge, c.step), c.floor);
    }
}

// Each channel on its own, the way the formats define them.
struct Channels {
    uint32_t r, g, b;
};
Channels split(uint16_t p, PixelFormat f) {
    if (f == PixelFormat::Rgb565) {
        return {static_cast<uint32_t>(p >> 11) & 31, static_cast<uint32_t>(p >> 5) & 63, p & 31U};
    }
    return {static_cast<uint32_t>(p >> 10) & 31, static_cast<uint32_t>(p >> 5) & 31, p & 31U};
}
uint16_t join(Channels c, PixelFormat f) {
    return static_cast<uint16_t>(f == PixelFormat::Rgb565 ? (c.r << 11) | (c.g << 5) | c.b
                                                          : (c.r << 10) | (c.g << 5) | c.b);
}

TEST(RasteriserColour, LitPixelAndBlendingScaleEachChannel) {
    for (const PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Rgb555}) {
        SCOPED_TRACE(static_cast<int>(f));
        for (uint32_t t = 0; t < 0x10000; t += 97) {
            const auto texel = static_cast<uint16_t>(f == PixelFormat::Rgb555 ? t & 0x7FFF : t);
            const Channels c = split(texel, f);
            for (const int32_t level : {0, 1, 7, 16, 31}) {
                const auto l = static_cast<uint32_t>(level);
                EXPECT_EQ(litPixel(texel, level, f), join({c.r * l >> 5, c.g * l >> 5, c.b * l >> 5}, f));
            }
            EXPECT_EQ(litPixel(texel, 32, f), texel);
            const auto background = static_cast<uint16_t>(texel * 7919U + 13U);
            const Channels b = split(background, f);
            const auto mix = [](uint32_t under, uint32_t over) {
                return (((under >> 1) + (over >> 1)) >> 1) + (over >> 1);
            };
            EXPECT_EQ(blendPixel(texel, background, f),
                      join({mix(b.r, c.r), mix(b.g, c.g), mix(b.b, c.b)}, f));
        }
    }
    // White over black keeps about three quarters of each channel.
    EXPECT_EQ(blendPixel(0xFFFF, 0, PixelFormat::Rgb565), 0xB5D6);
    EXPECT_EQ(litPixel(0xFFFF, 16, PixelFormat::Rgb565), 0x7BEF);
    EXPECT_EQ(litPixel(0x7FFF, 16, PixelFormat::Rgb555), 0x3DEF);
}

TEST_F(RasteriserTest, SquareWallTextureIsReadByColumnAndRepeatsVertically) {
    make(64, 160);
    // Stored a texture column per row: index U * 64 + V.
    Image* wall = picture(64, 64, 0, [](int32_t i) { return static_cast<uint16_t>(i + 1); });
    const TexQuad texture{{{0, 0}, {63, 0}, {63, 128}, {0, 128}}};
    raster->DrawTexturedQuad(box(0, 1, 63, 127, 100), &texture, *wall);
    // Rows 0..128 (the column is widened by one row each way), one texel per row, the texture repeating.
    for (int32_t x = 0; x < 64; ++x) {
        for (int32_t y = 0; y <= 128; ++y) {
            ASSERT_EQ(at(x, y), x * 64 + (y & 63) + 1) << x << "," << y;
        }
        EXPECT_EQ(at(x, 129), kBackground);
        EXPECT_EQ(raster->depthAt(x, 0), 100);
        EXPECT_EQ(raster->depthAt(x, 127), 100);
        EXPECT_EQ(raster->depthAt(x, 130), 0xFFFF);
    }
}

// Below full light, columns taller than the texture (lit a texel at a time through a side table) and
// shorter ones (lit a row at a time) give every row its texel lit alike.
TEST_F(RasteriserTest, DimmedSquareWallsLightEveryRowAsLitPixelDoes) {
    make(64, 160);
    const auto texel = [](int32_t i) {
        return static_cast<uint16_t>((static_cast<uint32_t>(i) * 40503U) >> 1);
    };
    Image* wall = picture(64, 64, 0, texel);
    const int32_t depth = services.view.lightEdge + 9 * services.view.lightStep + 1;
    const int32_t level = raster->lightLevel(static_cast<uint32_t>(depth));
    ASSERT_GT(level, 0);
    ASSERT_LT(level, kFullLight);
    for (const int32_t bottom : {127, 40}) {
        SCOPED_TRACE(bottom);
        clear();
        const TexQuad texture{{{0, 0}, {63, 0}, {63, bottom + 1}, {0, bottom + 1}}};
        raster->DrawTexturedQuad(box(0, 1, 63, bottom, depth), &texture, *wall);
        for (int32_t x = 0; x < 64; ++x) {
            for (int32_t y = 0; y <= bottom + 1; ++y) {
                ASSERT_EQ(at(x, y), litPixel(texel(x * 64 + (y & 63)), level, services.frame.format))
                    << x << "," << y;
            }
        }
    }
}

// Opaque columns are written a group of neighbouring columns at a time: each column's run of rows and its
// depth entries must come out exactly as if it were drawn alone, and the pixels and depths of the columns
// beside it, on screen or in the group, must keep what they held.
TEST_F(RasteriserTest, WallColumnsWriteOnlyTheirOwnRowsAndDepths) {
    const auto pattern = [](int32_t x, int32_t y) { return static_cast<uint16_t>(x + y * 64); };
    Image* wall = solid(16, 16, 0, 0xFFFF);
    struct Case {
        const char* name;
        std::vector<PolyVertex> outline;
        int32_t clipLeft;
    };
    const Case cases[] = {
        {"slanted, edges crossing many rows", {{3, 2, 100}, {13, 20, 100}, {13, 30, 100}, {3, 44, 100}}, 0},
        {"at the right edge", {{60, 10, 100}, {63, 4, 100}, {63, 40, 100}, {60, 30, 100}}, 0},
        {"three columns", {{20, 5, 100}, {22, 9, 100}, {22, 12, 100}, {20, 40, 100}}, 0},
        {"cut by the clip inside a group", {{25, 0, 100}, {50, 20, 100}, {50, 25, 100}, {25, 47, 100}}, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raster->resetDepth();
        for (int32_t y = 0; y < 48; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                frame.rows[y][x] = pattern(x, y);
            }
        }
        canvas->SetClip(c.clipLeft, 0, 63, 47);
        raster->DrawTexturedPolygon(c.outline, nullptr, *wall);
        int32_t drawnColumns = 0;
        for (int32_t x = 0; x < 64; ++x) {
            int32_t first = -1;
            int32_t end = -1;
            for (int32_t y = 0; y < 48; ++y) {
                if (at(x, y) == pattern(x, y)) {
                    continue;
                }
                ASSERT_EQ(at(x, y), 0xFFFF) << x << "," << y;
                if (first < 0) {
                    first = y;
                } else {
                    ASSERT_EQ(end, y) << "the rows of column " << x << " are not one run";
                }
                end = y + 1;
            }
            if (first < 0) {
                ASSERT_EQ(raster->depthAt(x, 0), 0xFFFF);
                continue;
            }
            ASSERT_GE(x, c.clipLeft);
            ++drawnColumns;
            for (int32_t entry = 0; entry < 24; ++entry) {
                const bool written = entry >= first / 2 && entry < end / 2;
                ASSERT_EQ(raster->depthAt(x, entry * 2), written ? 100 : 0xFFFF) << x << "," << entry;
            }
        }
        const int32_t left = std::max(c.outline[0].x, c.clipLeft);
        EXPECT_EQ(drawnColumns, c.outline[1].x - left + 1);
    }
}

TEST_F(RasteriserTest, ColumnCutAtTheTopKeepsItsTextureAligned) {
    // An ordinary picture, read row by row; each texel tells its place.
    Image* wall = picture(20, 50, 0, [](int32_t i) { return static_cast<uint16_t>(i + 1); });
    const TexQuad texture{{{0, 0}, {19, 0}, {19, 49}, {0, 49}}};
    const PolyQuad quad = box(5, 4, 40, 44, 300);
    raster->DrawTexturedQuad(quad, &texture, *wall);
    const std::vector<uint16_t> whole = snapshot();
    ASSERT_GT(changedPixels(), 1000);

    clear();
    canvas->SetClip(0, 20, 63, 47);
    raster->DrawTexturedQuad(quad, &texture, *wall);
    const std::vector<uint16_t> cut = snapshot();
    for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const size_t i = static_cast<size_t>(y * 64 + x);
            ASSERT_EQ(cut[i], y < 20 ? kBackground : whole[i]) << x << "," << y;
        }
    }
}

TEST_F(RasteriserTest, PolygonsWithoutTwoColumnsAreNotDrawn) {
    Image* wall = solid(8, 8, 0, 0x7FFF);
    raster->DrawTexturedQuad(box(10, 5, 10, 30, 100), nullptr, *wall);   // one column wide
    raster->DrawTexturedQuad(box(63, 5, 90, 30, 100), nullptr, *wall);   // one column left on screen
    raster->DrawTexturedQuad(box(-20, 5, -1, 30, 100), nullptr, *wall);  // left of the screen
    const PolyVertex two[] = {{1, 1, 100}, {20, 20, 100}};
    raster->DrawTexturedPolygon(two, nullptr, *wall);
    EXPECT_EQ(changedPixels(), 0);
    EXPECT_EQ(raster->depthAt(10, 10), 0xFFFF);

    raster->DrawTexturedQuad(box(62, 5, 90, 30, 100), nullptr, *wall);  // two columns left on screen
    EXPECT_EQ(at(62, 10), 0x7FFF);
    EXPECT_EQ(at(63, 10), 0x7FFF);
}

TEST_F(RasteriserTest, BeyondTheLastLightStepSpritesVanishAndWallsGoBlack) {
    const int32_t deep = services.view.lightEdge + 32 * services.view.lightStep + 100;
    Image* sprite = solid(8, 8, ImageDrawFlag::Transparent, 0x7FFF);
    Image* glass = solid(8, 8, ImageDrawFlag::Blended, 0x7FFF);
    raster->DrawTexturedQuad(box(4, 4, 30, 30, deep), nullptr, *sprite);
    raster->DrawTexturedQuad(box(4, 4, 30, 30, deep), nullptr, *glass);
    EXPECT_EQ(changedPixels(), 0);
    EXPECT_EQ(raster->depthAt(10, 10), 0xFFFF);

    Image* wall = solid(8, 8, 0, 0x7FFF);
    raster->DrawTexturedQuad(box(4, 4, 30, 30, deep), nullptr, *wall);
    for (int32_t y = 3; y <= 31; ++y) {
        EXPECT_EQ(at(10, y), 0) << y;
    }
    EXPECT_EQ(at(10, 2), kBackground);
    EXPECT_EQ(at(10, 32), kBackground);
    EXPECT_EQ(raster->depthAt(10, 10), deep);

    // Two steps before the end the wall is lit at level 1 of 32.
    clear();
    const int32_t dim = services.view.lightEdge + 30 * services.view.lightStep;
    raster->DrawTexturedQuad(box(4, 4, 30, 30, dim), nullptr, *wall);
    EXPECT_EQ(at(10, 10), litPixel(0x7FFF, 1, PixelFormat::Rgb555));
}

TEST_F(RasteriserTest, SpritesAreHiddenWhereANearerWallWroteItsDepth) {
    Image* wall = solid(8, 8, 0, 0x001F);
    // Texel 0 in the sprite's last column is see-through.
    Image* sprite = picture(8, 8, ImageDrawFlag::Transparent,
                            [](int32_t i) { return static_cast<uint16_t>(i % 8 == 7 ? 0 : 0x7C00); });
    raster->DrawTexturedQuad(box(0, 0, 31, 47, 300), nullptr, *wall);
    raster->DrawTexturedQuad(box(16, 10, 47, 40, 500), nullptr, *sprite);
    EXPECT_EQ(at(20, 20), 0x001F);  // behind the wall
    EXPECT_EQ(at(40, 20), 0x7C00);  // nothing nearer was drawn there
    EXPECT_EQ(raster->depthAt(20, 20), 300);
    EXPECT_EQ(raster->depthAt(40, 20), 500);
    EXPECT_EQ(at(47, 20), kBackground);  // see-through texels leave pixel and depth alone
    EXPECT_EQ(raster->depthAt(47, 20), 0xFFFF);

    // A nearer blended face mixes over the sprite and takes the depth.
    Image* glass = solid(8, 8, ImageDrawFlag::Blended, 0x03E0);
    raster->DrawTexturedQuad(box(36, 10, 45, 40, 400), nullptr, *glass);
    EXPECT_EQ(at(40, 20), blendPixel(0x03E0, 0x7C00, PixelFormat::Rgb555));
    EXPECT_EQ(raster->depthAt(40, 20), 400);
}

TEST_F(RasteriserTest, ReversedOutlineExchangesTheEdgeWalks) {
    Image* wall = picture(8, 8, 0, [](int32_t i) { return static_cast<uint16_t>(i + 1); });
    const TexQuad forward{{{0, 0}, {7, 0}, {7, 7}, {0, 7}}};
    raster->DrawTexturedQuad(box(10, 10, 30, 30, 100), &forward, *wall);
    const std::vector<uint16_t> expected = snapshot();

    // The same face given right to left, as a door seen from its back side lists it.
    const PolyQuad backwards{{{30, 10, 100}, {10, 10, 100}, {10, 30, 100}, {30, 30, 100}}};
    const TexQuad mirrored{{{7, 0}, {0, 0}, {0, 7}, {7, 7}}};
    clear();
    raster->DrawTexturedQuad(backwards, &mirrored, *wall);
    EXPECT_EQ(changedPixels(), 0);  // without the bit the upper walk runs along the bottom edge
    wall->flags = ImageDrawFlag::ReversedOutline;
    raster->DrawTexturedQuad(backwards, &mirrored, *wall);
    EXPECT_EQ(snapshot(), expected);
}

TEST_F(RasteriserTest, DamagedOrExtremeInputStaysInsideTheBuffers) {
    // Pixel data for only four of the 64 rows; the sanitizers see any read past it.
    Image* shortPicture = CreateImageBytes(blocks, 8, 64, 0, 8 * 4 * 2);
    images.push_back(shortPicture);
    std::fill_n(shortPicture->pixels, 32, uint16_t{0x0421});
    const TexQuad outside{{{-50, -70}, {400, -9}, {900, 5000}, {-3, 70000}}};
    raster->DrawTexturedQuad(box(-5, -30, 70, 90, 200), &outside, *shortPicture);
    EXPECT_EQ(at(30, 20), 0x0421);

    Image* sprite = solid(8, 8, ImageDrawFlag::Transparent, 0x7FFF);
    const int32_t big = 2000000000;
    raster->DrawTexturedQuad({{{-big, -big, big}, {big, -big, -big}, {big, big, 5}, {-big, big, 0}}}, nullptr,
                             *sprite);
    const PolyVertex many[20] = {{0, 0, 10}, {60, 5, 20}, {3, 40, 30}, {50, 47, 40}, {1, 1, 1}};
    raster->DrawTexturedPolygon(many, nullptr, *sprite);
    raster->DrawFlatQuad({{{-big, 600, big}, {big, 600, big}, {big, 600, 1}, {-big, 600, 1}}}, *sprite);
}

// A floor in view space: the cell from lateral -512 to 512, depth 256 to 2048, 600 below the eye.
class FloorTest : public RasteriserTest {
  protected:
    const PolyQuad floorQuad{{{-512, 600, 2048}, {512, 600, 2048}, {512, 600, 256}, {-512, 600, 256}}};
};

TEST_F(FloorTest, TextureCoordinatesFollowThePerspective) {
    services.view.lightEdge = 100000;  // full light: the pixels are the texels
    // Stored row by row: v * 64 + u, so each pixel tells the texel it came from.
    Image* tiles = picture(64, 64, 0, [](int32_t i) { return static_cast<uint16_t>(i); });
    raster->DrawFlatQuad(floorQuad, *tiles);
    int32_t painted = 0;
    const double f = 600.0 * 32;
    for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            if (at(x, y) == kBackground) {
                continue;
            }
            ++painted;
            ASSERT_GT(y, camera.cy) << "a floor is drawn below the centre row";
            // Back-project the pixel onto the plane.
            const double z = f / (y - camera.cy);
            const double lateral = (x - camera.cx) * z / 32.0;
            const double u = (lateral + 512) / 1024 * 63;
            const double v = (2048 - z) / 1792 * 63;
            // The integer gradients and the truncated span steps lose up to a few texels.
            EXPECT_NEAR(at(x, y) % 64, u, 4) << x << "," << y;
            EXPECT_NEAR(at(x, y) / 64, v, 4) << x << "," << y;
            EXPECT_LT(raster->depthAt(x, y), 2048 + 1);
            EXPECT_GT(raster->depthAt(x, y), 800);
        }
    }
    EXPECT_GT(painted, 150);
    EXPECT_EQ(at(32, camera.cy - 1), kBackground);
}

// Two cells of 1024 side by side right beside the eye, as the game sees them at 640 x 480 with the border
// near the canvas's right edge, lit fully: the left cell's rows are spans of about 500 columns, its near
// corners lie behind the eye and its edges are cut at the canvas's bottom row. Its texture must meet its
// neighbour's at the shared edge (lateral 0, screen column cx) as the perspective puts it: the steps along
// a span must not drift over its length.
TEST_F(FloorTest, WideSpansNearTheEyeStayInLineWithTheirNeighbour) {
    make(640, 480);
    camera.cx = 600;
    camera.cy = 174;
    camera.focal = 256 * 32768;
    camera.focalShifted = 256;
    services.view.lightEdge = 100000;
    Image* tiles = picture(64, 64, 0, [](int32_t i) { return static_cast<uint16_t>(i); });
    const struct Cell { int32_t left, right; } cells[] = {{-1024, 0}, {0, 1024}};
    for (const Cell& c : cells) {
        raster->DrawFlatQuad(
            {{{c.left, 600, 824}, {c.right, 600, 824}, {c.right, 600, -200}, {c.left, 600, -200}}}, *tiles);
    }
    const double f = 600.0 * 256;
    int32_t checked = 0;
    // The rows nearer than depth 700, in the four columns on either side of the shared edge.
    for (int32_t y = camera.cy + 220; y < 480; ++y) {
        for (int32_t x = camera.cx - 4; x <= camera.cx + 4; ++x) {
            if (x == camera.cx) {
                continue;  // the shared edge's own column may take either cell
            }
            const double z = f / (y - camera.cy);
            const double lateral = (x - camera.cx) * z / 256.0;
            const Cell& c = lateral < 0 ? cells[0] : cells[1];
            const double u = (lateral - c.left) / (c.right - c.left) * 63;
            const double v = (824 - z) / 1024 * 63;
            // Texels wrap, so a texel a hair beyond an outer edge may come from the texture's far side.
            const auto off = [](int32_t texel, double expected) {
                const double d = std::fabs(texel - expected);
                return std::min(d, 64 - d);
            };
            EXPECT_LE(off(at(x, y) % 64, u), 1.5) << x << "," << y << " u " << u;
            EXPECT_LE(off(at(x, y) / 64, v), 1.5) << x << "," << y << " v " << v;
            ++checked;
        }
    }
    EXPECT_GT(checked, 600);
}

TEST_F(FloorTest, OtherTextureWidthsLeaveTheSpansUnpaintedButWriteDepths) {
    Image* odd = solid(32, 32, 0, 0x7FFF);
    raster->DrawFlatQuad(floorQuad, *odd);
    EXPECT_EQ(changedPixels(), 0);
    const uint16_t farRow = raster->depthAt(32, 34);
    const uint16_t nearRow = raster->depthAt(32, 45);
    EXPECT_LT(nearRow, farRow);
    EXPECT_LE(farRow, 2048);
    EXPECT_EQ(raster->depthAt(32, 20), 0xFFFF);

    // The same floor with a drawable width paints where the depths were written, darker far away.
    Image* tiles = solid(64, 64, 0, 0x7FFF);
    raster->DrawFlatQuad(floorQuad, *tiles);
    EXPECT_NE(at(32, 34), kBackground);
    EXPECT_NE(at(32, 45), kBackground);
    EXPECT_LE(at(32, 34) & 0x1F, at(32, 45) & 0x1F);
    EXPECT_EQ(raster->depthAt(32, 34), farRow);
}

TEST_F(FloorTest, CeilingIsDrawnAboveTheCentreAndFlatPlanesAtTheEyeAreSkipped) {
    services.view.lightEdge = 100000;
    Image* tiles = solid(128, 128, 0, 0x0123);
    PolyQuad ceiling = floorQuad;
    for (PolyVertex& v : ceiling) {
        v.y = -936;
    }
    raster->DrawFlatQuad(ceiling, *tiles);
    EXPECT_EQ(at(32, 5), 0x0123);
    EXPECT_EQ(at(32, 30), kBackground);

    clear();
    for (const int32_t height : {0, 1}) {
        PolyQuad plane = floorQuad;
        for (PolyVertex& v : plane) {
            v.y = height;
        }
        raster->DrawFlatQuad(plane, *tiles);
    }
    raster->setCamera(nullptr);
    raster->DrawFlatQuad(floorQuad, *tiles);
    EXPECT_EQ(changedPixels(), 0);
    EXPECT_EQ(raster->depthAt(32, 40), 0xFFFF);
}

}  // namespace
}  // namespace ch
