#include "shell/automap.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "graphics/angles.h"
#include "graphics/canvas.h"
#include "objects/door.h"
#include "objects/hazard_floor.h"
#include "objects/item.h"
#include "world/world.h"

namespace ch {

namespace {

constexpr int16_t kExitAttribute = 1000;
constexpr int16_t kSecretKey = 8;

// What each colour of the map means, as 0xRRGGBB; the level's nearest palette entry stands for it.
constexpr uint32_t kBackgroundRgb = 0x000000;
constexpr uint32_t kFloorRgb = 0x3a3630;
constexpr uint32_t kWallRgb = 0xe8e0d0;
constexpr uint32_t kStepRgb = 0x8a8070;
constexpr uint32_t kGratingRgb = 0x7a8a9a;
constexpr uint32_t kHazardRgb = 0xc03010;
constexpr uint32_t kExitRgb = 0xffffff;
constexpr uint32_t kDoorRgb = 0xb07840;
constexpr std::array<uint32_t, 3> kKeyRgb = {0xf0c020, 0x3070ff, 0x30c050};
constexpr uint32_t kPlayerRgb = 0xffffff;

// The palette entry nearest to rgb. A level keeps its palette as the archive stores it, in 8-bit values;
// one that holds nothing above 63 is read as 6-bit values.
uint32_t nearestInPalette(const std::array<uint8_t, 768>& palette, uint32_t rgb) {
    const bool sixBit = std::all_of(palette.begin(), palette.end(), [](uint8_t v) { return v <= 63; });
    const auto value = [&](size_t i) -> int32_t { return sixBit ? palette[i] * 4 : palette[i]; };
    const int32_t want[3] = {static_cast<int32_t>(rgb >> 16 & 0xFF), static_cast<int32_t>(rgb >> 8 & 0xFF),
                             static_cast<int32_t>(rgb & 0xFF)};
    int32_t best = INT32_MAX;
    uint32_t found = 0;
    for (size_t entry = 0; entry < 256; ++entry) {
        int32_t d = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int32_t diff = value(entry * 3 + c) - want[c];
            d += diff * diff;
        }
        if (d < best) {
            best = d;
            found = static_cast<uint32_t>(value(entry * 3) << 16 | value(entry * 3 + 1) << 8 |
                                          value(entry * 3 + 2));
        }
    }
    return found;
}

// Division rounding toward minus infinity, so that points on either side of the viewer round alike and
// the cells meet without a seam.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Drawing on the canvas, clipped to its whole area.
class Painter {
  public:
    explicit Painter(Canvas& canvas) : canvas_(canvas), width_(canvas.width), height_(canvas.height) {}

    void span(int32_t y, int32_t x1, int32_t x2, uint16_t colour) {
        if (y < 0 || y >= height_) {
            return;
        }
        x1 = std::max(x1, 0);
        x2 = std::min(x2, width_ - 1);
        if (x1 <= x2) {
            canvas_.HLine(x1, y, x2, colour);
        }
    }

    void fillAll(uint16_t colour) {
        for (int32_t y = 0; y < height_; ++y) {
            span(y, 0, width_ - 1, colour);
        }
    }

    // A convex polygon: every pixel row whose top lies within it, from its left edge up to (not taking) its
    // right one, so polygons sharing an edge neither overlap nor leave a gap.
    void fill(std::span<const Point2> points, uint16_t colour) {
        int32_t top = INT32_MAX;
        int32_t bottom = INT32_MIN;
        for (const Point2& p : points) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        top = std::max(top, 0);
        bottom = std::min(bottom, height_);
        for (int32_t y = top; y < bottom; ++y) {
            int32_t left = INT32_MAX;
            int32_t right = INT32_MIN;
            for (size_t i = 0; i < points.size(); ++i) {
                const Point2 a = points[i];
                const Point2 b = points[(i + 1) % points.size()];
                if (a.y == b.y || y < std::min(a.y, b.y) || y >= std::max(a.y, b.y)) {
                    continue;
                }
                const auto x =
                    static_cast<int32_t>(a.x + floorDiv(int64_t{y - a.y} * (b.x - a.x), int64_t{b.y} - a.y));
                left = std::min(left, x);
                right = std::max(right, x);
            }
            if (left < right) {
                span(y, left, right - 1, colour);
            }
        }
    }

    // A line drawn with a square pen of the given side.
    void line(Point2 a, Point2 b, int32_t pen, uint16_t colour) {
        const int32_t dx = std::abs(b.x - a.x);
        const int32_t dy = -std::abs(b.y - a.y);
        const int32_t sx = a.x < b.x ? 1 : -1;
        const int32_t sy = a.y < b.y ? 1 : -1;
        const int32_t back = (pen - 1) / 2;
        int32_t error = dx + dy;
        for (Point2 p = a;;) {
            for (int32_t row = 0; row < pen; ++row) {
                span(p.y - back + row, p.x - back, p.x - back + pen - 1, colour);
            }
            if (p.x == b.x && p.y == b.y) {
                break;
            }
            const int32_t twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                p.x += sx;
            }
            if (twice <= dx) {
                error += dx;
                p.y += sy;
            }
        }
    }

  private:
    Canvas& canvas_;
    int32_t width_;
    int32_t height_;
};

// From the level's ground plan to the screen: the viewer in the middle of the canvas, north up or the
// viewer's heading up, so many cells from the top of the screen to the bottom.
class MapProjection {
  public:
    MapProjection(const Canvas& canvas, const World& world, const Placement& viewer,
                  const AngleTables& angles, bool rotating, int32_t cellsHigh)
        : viewerX_(viewer.x),
          viewerZ_(viewer.z),
          sine_(rotating ? angles.sine(normalizeAngle(viewer.heading)) : 0),
          cosine_(rotating ? angles.cosine(normalizeAngle(viewer.heading)) : 1 << kTrigShift),
          pixels_(canvas.height),
          units_(int64_t{cellsHigh} * std::max<int16_t>(world.cellSide, 1)),
          centreX_(canvas.width / 2),
          centreY_(canvas.height / 2) {}

    // Viewed from above, x grows east (to the right when north is up) and z north (up). Turned, the
    // viewer's heading points up: the view's depth becomes up and its lateral axis right.
    Point2 toScreen(int64_t x, int64_t z) const {
        const int64_t dx = x - viewerX_;
        const int64_t dz = z - viewerZ_;
        const int64_t lateral = (dx * cosine_ + dz * sine_) >> kTrigShift;
        const int64_t depth = (dz * cosine_ - dx * sine_) >> kTrigShift;
        return {static_cast<int32_t>(centreX_ + floorDiv(lateral * pixels_, units_)),
                static_cast<int32_t>(centreY_ - floorDiv(depth * pixels_, units_))};
    }
    Point2 centre() const { return {centreX_, centreY_}; }

  private:
    int64_t viewerX_;
    int64_t viewerZ_;
    int64_t sine_;
    int64_t cosine_;
    int64_t pixels_;
    int64_t units_;
    int32_t centreX_;
    int32_t centreY_;
};

const DoorObject* doorIn(const GameObject* thing) {
    return thing != nullptr && thing->objectKind() == ObjectKind::Door
               ? dynamic_cast<const DoorObject*>(thing)
               : nullptr;
}

bool isKind(const GameObject* object, ObjectKind kind) {
    return object != nullptr && object->objectKind() == kind;
}

// A closed secret door passes for the wall round it on the map as it does in the view.
bool drawnAsWall(const GameObject* thing) {
    if (isKind(thing, ObjectKind::Wall)) {
        return true;
    }
    const DoorObject* door = doorIn(thing);
    return door != nullptr && door->keyMask == kSecretKey && door->doorState == DoorState::Closed;
}

// What the map shows of one cell.
struct CellLook {
    bool wall = false;
    int32_t floorHeight = 0;
    const GameObject* thing = nullptr;
    const GameObject* floor = nullptr;
};

}  // namespace

void Automap::startLevel(const World& world, PixelFormat format) {
    seen_.assign(static_cast<size_t>(std::max(world.levelWidth * world.levelLength, 0)), 0);
    shown_ = false;
    const auto colour = [&world, format](uint32_t rgb) {
        return PackColor(format, nearestInPalette(world.palette, rgb));
    };
    colours_.background = colour(kBackgroundRgb);
    colours_.floor = colour(kFloorRgb);
    colours_.wall = colour(kWallRgb);
    colours_.step = colour(kStepRgb);
    colours_.grating = colour(kGratingRgb);
    colours_.hazard = colour(kHazardRgb);
    colours_.exit = colour(kExitRgb);
    colours_.door = colour(kDoorRgb);
    for (size_t k = 0; k < kKeyRgb.size(); ++k) {
        colours_.keyDoor[k] = colour(kKeyRgb[k]);
    }
    colours_.player = colour(kPlayerRgb);
}

void Automap::noteSeen(std::span<const int32_t> cells) {
    for (const int32_t cell : cells) {
        if (cell >= 0 && static_cast<size_t>(cell) < seen_.size()) {
            seen_[static_cast<size_t>(cell)] = 1;
        }
    }
}

bool Automap::seen(int32_t cell) const {
    return cell >= 0 && static_cast<size_t>(cell) < seen_.size() && seen_[static_cast<size_t>(cell)] != 0;
}

void Automap::zoomIn() {
    zoom_ = std::max(zoom_ - 1, 0);
}

void Automap::zoomOut() {
    zoom_ = std::min(zoom_ + 1, static_cast<int32_t>(kZoomCells.size()) - 1);
}

void Automap::draw(Canvas& canvas, const World& world, const Placement& viewer,
                   const AngleTables& angles) const {
    Painter paint(canvas);
    paint.fillAll(colours_.background);
    const int32_t columns = world.levelWidth;
    const int32_t rows = world.levelLength;
    const int32_t side = world.cellSide;
    if (columns <= 0 || rows <= 0 || side <= 0 ||
        seen_.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows)) {
        return;
    }
    const int32_t cellsHigh = kZoomCells[static_cast<size_t>(zoom_)];
    const MapProjection map(canvas, world, viewer, angles, rotating_, cellsHigh);
    const int32_t cellPixels = std::max(canvas.height / cellsHigh, 1);
    // Lines grow with the screen so that they read alike at every video mode.
    const int32_t pen = std::max(canvas.height / 240, 1);
    const int32_t thinPen = std::max(pen - 1, 1);
    // Doors a little bolder, so that their colours read.
    const int32_t doorPen = pen + 1;

    const auto cellAt = [&](int32_t column, int32_t row) { return column + row * world.rowStride; };
    const auto look = [&](int32_t column, int32_t row) {
        CellLook cell;
        const int32_t index = cellAt(column, row);
        cell.thing = world.objectAt(Layer::Thing, index);
        cell.floor = world.objectAt(Layer::Floor, index);
        cell.wall = drawnAsWall(cell.thing);
        cell.floorHeight = cell.floor != nullptr ? cell.floor->height : 0;
        return cell;
    };
    const auto corner = [&](int32_t column, int32_t row) {
        return map.toScreen(int64_t{column} * side, int64_t{row} * side);
    };
    // Cells whose middle lies farther off the screen than a cell's reach are left out.
    const Point2 middle = map.centre();
    const int32_t reachX = canvas.width / 2 + cellPixels + pen;
    const int32_t reachY = canvas.height / 2 + cellPixels + pen;
    const auto onScreen = [&](int32_t column, int32_t row) {
        const Point2 p = map.toScreen(int64_t{column} * side + side / 2, int64_t{row} * side + side / 2);
        return std::abs(p.x - middle.x) <= reachX && std::abs(p.y - middle.y) <= reachY;
    };
    const auto seenAt = [&](int32_t column, int32_t row) {
        return column >= 0 && row >= 0 && column < columns && row < rows && seen(cellAt(column, row));
    };

    // The seen floors: plain, hazard, or the hazard that is the way on.
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            if (!seenAt(column, row) || !onScreen(column, row)) {
                continue;
            }
            const CellLook cell = look(column, row);
            if (cell.wall) {
                continue;
            }
            uint16_t colour = colours_.floor;
            if (const auto* hazard = dynamic_cast<const HazardFloorObject*>(cell.floor)) {
                colour = hazard->attribute == kExitAttribute ? colours_.exit : colours_.hazard;
            }
            const Point2 square[4] = {corner(column, row), corner(column + 1, row),
                                      corner(column + 1, row + 1), corner(column, row + 1)};
            paint.fill(square, colour);
        }
    }

    // Edges between two cells: the steps between floors of different heights, and the walls facing the
    // seen cells beside them. Each cell looks at its east and north neighbours, so every edge once.
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            if (!seenAt(column, row) || !onScreen(column, row)) {
                continue;
            }
            const CellLook here = look(column, row);
            const Point2 farCorner = corner(column + 1, row + 1);
            const struct {
                int32_t column, row;
                Point2 from;
            } neighbours[2] = {{column + 1, row, corner(column + 1, row)},
                               {column, row + 1, corner(column, row + 1)}};
            for (const auto& next : neighbours) {
                if (!seenAt(next.column, next.row)) {
                    continue;
                }
                const CellLook there = look(next.column, next.row);
                if (here.wall != there.wall) {
                    paint.line(next.from, farCorner, pen, colours_.wall);
                } else if (!here.wall && here.floorHeight != there.floorHeight) {
                    paint.line(next.from, farCorner, thinPen, colours_.step);
                }
            }
        }
    }

    // Doors and gratings across their cells, the way a door's face crosses it; and the way on.
    const auto blocksAcross = [&](int32_t column, int32_t row) {
        const GameObject* t = look(std::clamp(column, 0, columns - 1), std::clamp(row, 0, rows - 1)).thing;
        return isKind(t, ObjectKind::Wall) || isKind(t, ObjectKind::Panel) || isKind(t, ObjectKind::Door);
    };
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            if (!seenAt(column, row) || !onScreen(column, row)) {
                continue;
            }
            const CellLook cell = look(column, row);
            const int64_t x0 = int64_t{column} * side;
            const int64_t z0 = int64_t{row} * side;
            const DoorObject* door = doorIn(cell.thing);
            const bool panel = isKind(cell.thing, ObjectKind::Panel);
            if ((door != nullptr && !cell.wall && door->doorState != DoorState::Broken) || panel) {
                uint16_t colour = panel ? colours_.grating : colours_.door;
                if (door != nullptr) {
                    for (size_t k = 0; k < colours_.keyDoor.size(); ++k) {
                        if ((door->keyMask & (1 << k)) != 0) {
                            colour = colours_.keyDoor[k];
                            break;
                        }
                    }
                }
                if (!blocksAcross(column, row - 1) && !blocksAcross(column, row + 1)) {
                    paint.line(map.toScreen(x0, z0 + side / 2), map.toScreen(x0 + side, z0 + side / 2),
                               doorPen, colour);
                }
                if (!blocksAcross(column - 1, row) && !blocksAcross(column + 1, row)) {
                    paint.line(map.toScreen(x0 + side / 2, z0), map.toScreen(x0 + side / 2, z0 + side),
                               doorPen, colour);
                }
            }
            const auto* item = dynamic_cast<const ItemObject*>(cell.thing);
            if (item != nullptr && item->attribute == kExitAttribute) {
                // A ring, which no other mark of the map is.
                const int64_t mx = x0 + side / 2;
                const int64_t mz = z0 + side / 2;
                for (const auto& [r, colour] : {std::pair{int64_t{side} * 2 / 5, colours_.exit},
                                                std::pair{int64_t{side} / 5, colours_.floor}}) {
                    const Point2 diamond[4] = {map.toScreen(mx, mz + r), map.toScreen(mx + r, mz),
                                               map.toScreen(mx, mz - r), map.toScreen(mx - r, mz)};
                    paint.fill(diamond, colour);
                }
            }
        }
    }

    // The player: an arrow along its heading, of a size that reads at every zoom.
    const int32_t length =
        std::clamp(cellPixels * 7 / 10, std::max(canvas.height / 24, 4), std::max(canvas.height / 12, 4));
    int64_t upX = 0;
    int64_t upY = -(1 << kTrigShift);
    if (!rotating_) {
        const int16_t heading = normalizeAngle(viewer.heading);
        upX = -angles.sine(heading);
        upY = -angles.cosine(heading);
    }
    const int64_t rightX = -upY;
    const int64_t rightY = upX;
    const auto at = [&](int64_t along, int64_t across) {
        return Point2{static_cast<int32_t>(middle.x + ((upX * along + rightX * across) >> kTrigShift)),
                      static_cast<int32_t>(middle.y + ((upY * along + rightY * across) >> kTrigShift))};
    };
    const Point2 tip = at(length, 0);
    const Point2 notch = at(-length / 4, 0);
    const Point2 leftBack = at(-length * 6 / 10, -length * 6 / 10);
    const Point2 rightBack = at(-length * 6 / 10, length * 6 / 10);
    const Point2 leftHalf[3] = {tip, leftBack, notch};
    const Point2 rightHalf[3] = {tip, notch, rightBack};
    paint.fill(leftHalf, colours_.player);
    paint.fill(rightHalf, colours_.player);
}

}  // namespace ch
