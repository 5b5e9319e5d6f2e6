/*
 * Builds the running level from a project file and answers the cell and movement questions the
 * game asks of it. The constructor copies the level's values and objects out of a temporary
 * description, then lays the level out: it empties the actor layer, flips the rows, lets the
 * factory place objects, lays things in their cells, picks the viewer and builds every cell's
 * faces. The code table owns every object, and the three layers hold codes into it; allocateCode
 * and placeCode add dynamic objects during play. Movement goes through stepAndLook, canStand,
 * slideMove and walk, each reading the same clamped cell addressing.
 */
#include "world/world.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/messages.h"
#include "formats/images.h"
#include "graphics/angles.h"
#include "world/faces.h"
#include "world/game_state.h"
#include "world/object_factory.h"
#include "world/project_reader.h"
#include "world/services.h"
#include "world/view.h"

namespace ch {

World::World(LevelServices& levelServices, const ObjectFactory& factory, const std::string& path)
    : services(levelServices) {
    services.view = ViewSettings{};
    // The world registers itself with the services; the destructor clears this only if no other
    // world has taken its place.
    services.world = this;
    viewer = nullptr;
    mapMode = 0;

    // The description holds the objects until they are taken over below; it goes away with this scope.
    auto description = std::make_unique<LevelDescription>();
    // readProject fills the description; its objects are moved into the code table below, before
    // the description goes away.
    readProject(services, factory, path, *description);

    levelWidth = description->levelWidth;
    levelHeight = description->levelHeight;
    levelLength = description->levelLength;
    cellSide = description->cellSide;
    cellHeight = description->cellHeight;
    floorColor = description->floorColor;
    ceilingColor = description->ceilingColor;
    minDistance = description->minDistance;
    palette = description->palette;
    thingLayer = description->tMap;
    actorLayer = description->mMap;
    floorLayer = description->fcMap;
    rowStride = levelWidth;
    cellCount = static_cast<int16_t>(levelWidth * levelLength);
    for (int code = 0; code < kCodes; ++code) {
        codeTable[static_cast<size_t>(code)] = std::move(description->objectTable[static_cast<size_t>(code)]);
    }
    liveDynamicCount = 0;
    // Must follow the code table fill, since placing and laying things and building faces read the
    // table; the ray steps need cellSide, set above.
    buildLevel(factory, path);
    buildRaySteps(cellSide, rayStepX, rayStepZ);
}

World::~World() {
    for (int code = 0; code < kCodes; ++code) {
        // Every object in the table is destroyed here, before the face lists are emptied.
        releaseCode(code);
    }
    for (auto& list : faceLists) {
        list.clear();
    }
    if (services.world == this) {
        services.world = nullptr;
    }
}

int32_t World::cellIndex(int32_t column, int32_t row) const {
    // The upper bound is at least 0, so an empty level still clamps to index 0. With levelWidth
    // 10, column -3 becomes 0 and column 12 becomes 9.
    column = std::clamp<int32_t>(column, 0, std::max<int32_t>(levelWidth - 1, 0));
    row = std::clamp<int32_t>(row, 0, std::max<int32_t>(levelLength - 1, 0));
    return column + row * rowStride;
}

bool World::insideGrid(int32_t x, int32_t z) const {
    return x >= 0 && z >= 0 && x < int32_t{levelWidth} * cellSide && z < int32_t{levelLength} * cellSide;
}

int32_t World::cellIndexAt(int32_t x, int32_t z) const {
    // Division truncates toward zero, so with cellSide 64, x of 130 is column 2 and x of -5 is
    // column 0.
    return cellIndex(x / cellSide, z / cellSide);
}

uint8_t* World::layer(int layerNumber) {
    // Any layer number other than Actor or Thing selects the floor layer.
    return layerNumber == Layer::Actor
               ? actorLayer.data()
               : (layerNumber == Layer::Thing ? thingLayer.data() : floorLayer.data());
}

const uint8_t* World::layer(int layerNumber) const {
    return const_cast<World*>(this)->layer(layerNumber);
}

GameObject* World::objectAt(int layerNumber, int32_t index) const {
    // The index is not clamped here; a layer byte whose code has no object gives null.
    return codeTable[layer(layerNumber)[index]].get();
}

void World::buildLevel(const ObjectFactory& factory, const std::string& path) {
    // The actor layer starts all space; only the factory's placing fills it.
    actorLayer.fill(kSpace);
    // Rows are flipped before objects are placed and things laid, so both use the flipped rows.
    flipRows();
    factory.placeObjects(*this, path);
    layThings();
    // The viewer is whatever object holds code 'M'.
    viewer = codeTable['M'].get();
    buildFaces();
}

// The first map line of the file becomes the row with the largest z.
void World::flipRows() {
    // With levelLength 5, rows 0 and 4, and 1 and 3, are swapped; the middle row 2 stays.
    for (int32_t i = 0; i < levelLength / 2; ++i) {
        const int32_t mirror = levelLength - 1 - i;
        for (int32_t j = 0; j < levelWidth; ++j) {
            std::swap(thingLayer[static_cast<size_t>(j + i * rowStride)],
                      thingLayer[static_cast<size_t>(j + mirror * rowStride)]);
            std::swap(floorLayer[static_cast<size_t>(j + i * rowStride)],
                      floorLayer[static_cast<size_t>(j + mirror * rowStride)]);
        }
    }
}

// Things lying in cells stand in the middle of the last cell of the map that holds their code.
void World::layThings() {
    // layThing writes each code back unchanged, so this pass only sets the placements of things.
    for (int32_t index = 0; index < cellCount; ++index) {
        layThing(index, thingLayer[static_cast<size_t>(index)]);
    }
}

void World::layThing(int32_t index, uint8_t code) {
    thingLayer[static_cast<size_t>(index)] = code;
    GameObject* thing = codeTable[code].get();
    if (thing == nullptr) {
        return;
    }
    const ObjectKind kind = thing->objectKind();
    // Objects of other kinds keep the placement they already had.
    if (kind == ObjectKind::Item || kind == ObjectKind::Weapon || kind == ObjectKind::Decoration) {
        thing->placement.x = cellMiddleX(index);
        thing->placement.y = thingGround(index);
        thing->placement.z = cellMiddleZ(index);
    }
}

int32_t World::thingGround(int32_t index) const {
    // Sprites of objects on a hazard floor stand this far below the zero level; others this far above it.
    constexpr int32_t kHazardBase = 5000;
    constexpr int32_t kFloorBase = -5;
    const GameObject* floor = objectAt(Layer::Floor, index);
    const int32_t floorHeight = floor != nullptr ? floor->height : 0;
    const bool hazard = floor != nullptr && floor->objectKind() == ObjectKind::HazardFloor;
    // A plain floor of height 100 gives -105; a hazard floor of height 100 gives 4900; no floor
    // object counts as height 0.
    return (hazard ? kHazardBase : kFloorBase) - floorHeight;
}

int32_t World::cellMiddleX(int32_t index) const {
    // The divisor is at least 1, so a zero-width level does not divide by zero. With rowStride 10,
    // cellSide 64 and index 23, X is 3*64+32 = 224 and Z is 2*64+32 = 160.
    return (index % std::max<int32_t>(rowStride, 1)) * cellSide + cellSide / 2;
}

int32_t World::cellMiddleZ(int32_t index) const {
    return (index / std::max<int32_t>(rowStride, 1)) * cellSide + cellSide / 2;
}

// The geometry pass: the faces of every cell.
void World::buildFaces() {
    int32_t z = 0;
    // x and z advance by cellSide with each column and row, so geometryPass gets a cell's row,
    // column and its corner in world units.
    for (int32_t i = 0; i < levelLength; ++i, z += cellSide) {
        int32_t x = 0;
        for (int32_t j = 0; j < levelWidth; ++j, x += cellSide) {
            faceLists[static_cast<size_t>(j + i * rowStride)] = geometryPass(*this, i, j, x, z);
        }
    }
}

int32_t World::allocateCode() {
    for (int code = 0; code < kCodes; ++code) {
        auto& entry = codeTable[static_cast<size_t>(code)];
        // An empty entry becomes a dynamic code and is counted.
        if (entry == nullptr) {
            dynamicCodes_[static_cast<size_t>(code)] = true;
            ++liveDynamicCount;
            return code;
        }
        // Only a dynamic object that has ended is no longer pointed at: a dead flag on a level's line, or
        // on a shot still running its last action, does not make its object free to destroy.
        if (dynamicCodes_[static_cast<size_t>(code)] && entry->hasFlag(ObjectFlag::Dead) &&
            entry->count() == 0) {
            entry.reset();
            ++liveDynamicCount;
            return code;
        }
    }
    // No code is free: every entry holds a level object or a dynamic one still alive or acting.
    return -1;
}

void World::releaseCode(int32_t code) {
    codeTable[static_cast<uint8_t>(code)].reset();
}

void World::placeCode(int32_t code, std::unique_ptr<GameObject> object) {
    auto& entry = codeTable[static_cast<uint8_t>(code)];
    // The previous occupant is not destroyed; callers place only into entries that allocateCode emptied.
    (void)entry.release();
    entry = std::move(object);
}

GameObject* World::stepAndLook(Placement& p, int layerNumber, bool usePitch) {
    const AngleTables& t = services.angles;
    // The heading is normalised before the table lookups and written back into the placement.
    p.heading = normalizeAngle(p.heading);
    const int64_t s = p.step;
    const int32_t h = p.heading;
    if (!usePitch) {
        // x moves with the sine and z against the cosine, so at heading 0 a positive step goes
        // toward smaller z and lineScan's negative step toward larger z.
        p.x += static_cast<int32_t>((int64_t{t.sine(h)} * s) >> 15);
        p.z -= static_cast<int32_t>((int64_t{t.cosine(h)} * s) >> 15);
    } else {
        p.pitch = normalizeAngle(p.pitch);
        const int32_t pitch = p.pitch;
        // With pitch, both horizontal parts are scaled by the cosine of the pitch, and y moves
        // with its sine.
        const int64_t sinCos = (int64_t{t.sine(h)} * t.cosine(pitch)) >> 15;
        const int64_t cosCos = (int64_t{t.cosine(h)} * t.cosine(pitch)) >> 15;
        p.x += static_cast<int32_t>((sinCos * s) >> 15);
        p.z -= static_cast<int32_t>((cosCos * s) >> 15);
        p.y += static_cast<int32_t>((int64_t{t.sine(pitch)} * s) >> 15);
    }
    // Cell indices are clamped, so a point beyond the grid would see the edge cell again; there is nothing
    // there, and a shot must not fly on through an open door on the edge.
    if (!insideGrid(p.x, p.z)) {
        return nullptr;
    }
    return objectAt(layerNumber, cellIndexAt(p.x, p.z));
}

int16_t World::floorUnder(int32_t x, int32_t z, int32_t r) const {
    // The result is the largest of the three corner floor heights: corners of 0, 40 and 20 give
    // 40.
    const int16_t a = objectAt(Layer::Floor, cellIndexAt(x - r, z - r))->height;
    const int16_t b = objectAt(Layer::Floor, cellIndexAt(x - r, z + r))->height;
    const int16_t c = objectAt(Layer::Floor, cellIndexAt(x + r, z - r))->height;
    return std::max({a, b, c});
}

int32_t World::canStand(int32_t x, int32_t z, int32_t r, int32_t y, int32_t c) const {
    // Clamped cell indices would let a corner beyond the edge stand on the edge cell: an open door there
    // would lead out of the level.
    if (!insideGrid(x - r, z - r) || !insideGrid(x + r, z + r)) {
        return 0;
    }
    // y is cut to 16 bits and negated into an elevation: y of -300 gives e of 300.
    const int32_t e = -int32_t{static_cast<int16_t>(y)};
    const int32_t corners[4][2] = {{x - r, z - r}, {x - r, z + r}, {x + r, z - r}, {x + r, z + r}};
    for (const auto& corner : corners) {
        const int32_t index = cellIndexAt(corner[0], corner[1]);
        const GameObject* actor = objectAt(Layer::Actor, index);
        const GameObject* floor = objectAt(Layer::Floor, index);
        const GameObject* thing = objectAt(Layer::Thing, index);
        // A cell fits only when its object exists, is passable, lies below e, and e is no more
        // than room above its height.
        const auto fits = [e](const GameObject* o, int32_t room) {
            return o != nullptr && o->hasFlag(ObjectFlag::Passable) && o->height < e && e <= o->height + room;
        };
        // A floor limits the elevation to twice the clearance above it: floor height 100 with c of
        // 50 needs e in 101..200.
        if (!fits(actor, kHeadroom) || !fits(floor, 2 * c) || !fits(thing, kHeadroom)) {
            return 0;
        }
    }
    return 1;
}

void World::slideMove(int32_t& x, int32_t& z, int32_t tx, int32_t tz, int32_t y, int32_t c, int32_t r) const {
    // The radius is capped at 255.
    r = std::min(r, 255);
    const int32_t x0 = x;
    const int32_t z0 = z;
    // centre gives the middle of a coordinate's cell: with cellSide 64, 130 becomes 160.
    const auto centre = [this](int32_t v) { return (v / cellSide) * cellSide + cellSide / 2; };
    const auto stand = [&](int32_t px, int32_t pz) { return canStand(px, pz, r, y, c) != 0; };

    int32_t gx = 0;
    // gx is the middle of the start cell when moving to larger x, or of the target cell otherwise,
    // but only if it lies between start and target; else it falls back to the start or target x.
    if (x0 < tx) {
        gx = centre(x0);
        if (gx < x0 || gx > tx) {
            gx = x0;
        }
    } else {
        gx = centre(tx);
        if (gx < tx || gx > x0) {
            gx = tx;
        }
    }
    const int32_t hz = z0 < tz ? centre(z0) : centre(tz);
    const int32_t rx = x0 > tx ? -r : r;
    const int32_t rz = z0 > tz ? -r : r;
    // The snapped values hug the wall of the start cell on the side of the move, r inside it: with
    // cellSide 64, x0 130 and r 10, a move to larger x gives 181 and one to smaller x gives 138.
    const int32_t snappedX = rx < 0 ? x0 - (x0 % cellSide) + r : x0 - (x0 % cellSide) + cellSide - r - 1;
    const int32_t snappedZ = rz < 0 ? z0 - (z0 % cellSide) + r : z0 - (z0 % cellSide) + cellSide - r - 1;

    int32_t nx = 0;
    int32_t nz = 0;
    // When the move is mostly along x, the full x step is tried at the old z, then at the middle z
    // of a cell, and only then is x snapped to the cell wall; each time z takes the target when it
    // can stand there.
    if (std::abs(tx - x0) > std::abs(tz - z0)) {
        if (stand(tx, z0)) {
            nx = tx;
            nz = stand(tx, tz) ? tz : snappedZ;
        } else if (stand(tx, hz)) {
            nx = tx;
            nz = hz;
        } else {
            nx = snappedX;
            nz = stand(nx, tz) ? tz : snappedZ;
        }
    } else {
        if (stand(x0, tz)) {
            nz = tz;
            nx = stand(tx, tz) ? tx : snappedX;
        } else if (stand(gx, tz)) {
            nz = tz;
            nx = gx;
        } else {
            nz = snappedZ;
            nx = stand(tx, nz) ? tx : snappedX;
        }
    }
    x = nx;
    z = nz;
}

void World::walk(Placement& p, bool sideways, int32_t c) const {
    // A single wrap is enough because a heading already in 0..359 plus 90 reaches at most 449.
    int32_t h = p.heading + (sideways ? 90 : 0);
    if (h >= 360) {
        h -= 360;
    }
    if (h < 0) {
        h += 360;
    }
    const AngleTables& t = services.angles;
    // The target is found as stepAndLook finds it without pitch, and slideMove then moves toward
    // it by the placement's radius.
    const int32_t tx = p.x + static_cast<int32_t>((int64_t{t.sine(h)} * p.step) >> 15);
    const int32_t tz = p.z - static_cast<int32_t>((int64_t{t.cosine(h)} * p.step) >> 15);
    slideMove(p.x, p.z, tx, tz, p.y, c, p.radius);
}

void World::restoreStart() {
    // With no start object, restoring does nothing.
    if (startObject != nullptr) {
        startObject->placement = startPlacement;
    }
}

}  // namespace ch
