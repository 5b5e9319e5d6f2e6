#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/game_object.h"
#include "world/level_description.h"

namespace ch {

class Face;
class ObjectFactory;
struct LevelServices;

// Layers of the cell grid, as the movement operations name them.
namespace Layer {
constexpr int Actor = 0;
constexpr int Thing = 1;
constexpr int Floor = 2;
}  // namespace Layer

// The running level: its values, the three cell layers, the code table that owns the level's objects,
// and every cell's list of faces. Built from a level project file; while it lives it is services.world.
// The objects are made, and put in their places, by the factory the world is handed: the world itself
// knows them only as game objects.
class World {
  public:
    static constexpr int kCodes = 256;
    static constexpr uint8_t kSpace = kSpaceCode;
    // Heights an actor may have above a floor or a thing and still stand there.
    static constexpr int32_t kHeadroom = 20000;

    // Builds the whole world from the level project file at path (its name as the game forms it), with
    // the objects the factory makes.
    World(LevelServices& services, const ObjectFactory& factory, const std::string& path);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Takes the first free code for a dynamic object, or the first code handed out earlier whose object
    // has died and stopped acting (destroying it); -1 when none is left. Codes the level defines are never
    // taken, whatever their flags: the maps, faces, actions and other objects still point at their objects.
    int32_t allocateCode();
    // Whether the code was handed out by allocateCode during play rather than defined by the level.
    bool dynamicCode(uint8_t code) const { return dynamicCodes_[code]; }
    void releaseCode(int32_t code);
    // Stores the object at the code; the previous occupant is not destroyed (its owner keeps it).
    void placeCode(int32_t code, std::unique_ptr<GameObject> object);
    GameObject* object(uint8_t code) const { return codeTable[code].get(); }

    // Moves the placement by its step along its heading (and pitch) and returns the object of the layer
    // at the new cell.
    GameObject* stepAndLook(Placement& placement, int layer, bool usePitch);
    // The highest floor under three corners of the square x +- r, z +- r.
    int16_t floorUnder(int32_t x, int32_t z, int32_t r) const;
    // 1 when a footprint of half-size r at (x, z) can stand at elevation -y with clearance c, else 0.
    int32_t canStand(int32_t x, int32_t z, int32_t r, int32_t y, int32_t c) const;
    // Moves (x, z) toward the target, sliding along what canStand refuses.
    void slideMove(int32_t& x, int32_t& z, int32_t targetX, int32_t targetZ, int32_t y, int32_t c,
                   int32_t r) const;
    // Moves the placement by its step along its heading, or at right angles to it when sideways.
    void walk(Placement& placement, bool sideways, int32_t c) const;
    void restoreStart();

    // Looks along heading from the scanner: steps of 100 units, alternately at the actor and the thing
    // layer, until an object that matches (returned, with the placement there in *where when given), an
    // object the scanner cannot see through (none), or 5000 steps (none). The scanner itself is skipped.
    template <typename Match>
    GameObject* lineScan(const GameObject& scanner, int16_t heading, Match matches,
                         Placement* where = nullptr);

    // Cell addressing: column and row clamped into the level.
    int32_t cellIndex(int32_t column, int32_t row) const;
    int32_t cellIndexAt(int32_t x, int32_t z) const;
    // Whether the point lies on the grid's cells (the indices above clamp any other point to an edge).
    bool insideGrid(int32_t x, int32_t z) const;
    uint8_t* layer(int layerNumber);
    const uint8_t* layer(int layerNumber) const;
    GameObject* objectAt(int layerNumber, int32_t index) const;

    // The cell layers by name. An actor occupies one cell of the actor layer at a time under its own code;
    // the thing and the floor layer hold what lies in a cell and what it is floored with, each an object
    // code, an empty cell the space code.
    void occupy(int32_t index, uint8_t code) { actorLayer[static_cast<size_t>(index)] = code; }
    void vacate(int32_t index) { actorLayer[static_cast<size_t>(index)] = kSpace; }
    uint8_t occupant(int32_t index) const { return actorLayer[static_cast<size_t>(index)]; }
    // Lays the object of the code in the cell; an item, a weapon or a decoration lies in its middle, on
    // the floor.
    void layThing(int32_t index, uint8_t code);
    void clearThing(int32_t index) { thingLayer[static_cast<size_t>(index)] = kSpace; }
    void clearFloor(int32_t index) { floorLayer[static_cast<size_t>(index)] = kSpace; }
    // The height at which a thing lying in the cell stands: on a hazard floor below the zero level, on
    // any other just above it, and raised by the floor's height.
    int32_t thingGround(int32_t index) const;
    // The middle of a cell in world units.
    int32_t cellMiddleX(int32_t index) const;
    int32_t cellMiddleZ(int32_t index) const;

    LevelServices& services;

    int16_t levelWidth = 0;
    int16_t levelHeight = 0;
    int16_t levelLength = 0;
    int16_t floorColor = 0;
    int16_t ceilingColor = 0;
    int16_t minDistance = 0;
    std::array<uint8_t, 768> palette{};
    std::array<std::unique_ptr<GameObject>, kCodes> codeTable;
    int16_t cellCount = 0;
    struct Camera* camera = nullptr;  // the view's camera while a frame is built and drawn
    Placement startPlacement;
    GameObject* startObject = nullptr;
    int16_t cellSide = 0;
    int16_t cellHeight = 0;
    int16_t liveDynamicCount = 0;
    GameObject* viewer = nullptr;
    // One list per cell, each ended by a null entry; the world owns the faces.
    std::array<std::vector<std::unique_ptr<Face>>, kMapBytes> faceLists;
    int32_t rowStride = 0;
    int16_t mapMode = 0;
    // The visibility pass's 16.16 ray steps per trace degree, built for cellSide.
    std::array<int32_t, 360> rayStepX{};
    std::array<int32_t, 360> rayStepZ{};

    std::array<uint8_t, kMapBytes> actorLayer{};
    std::array<uint8_t, kMapBytes> thingLayer{};
    std::array<uint8_t, kMapBytes> floorLayer{};

  private:
    std::array<bool, kCodes> dynamicCodes_{};

    // The level build, pass by pass.
    void buildLevel(const ObjectFactory& factory, const std::string& path);
    void flipRows();
    void layThings();
    void buildFaces();
    // Whether a scan at height y passes through the object.
    static bool seeThrough(const GameObject& object, int32_t y) {
        return object.hasFlag(ObjectFlag::SeeThrough) ||
               (object.hasFlag(ObjectFlag::Passable) && object.height < -y &&
                -y <= object.height + kHeadroom);
    }
};

template <typename Match>
GameObject* World::lineScan(const GameObject& scanner, int16_t heading, Match matches, Placement* where) {
    constexpr int32_t kScanStep = -100;
    constexpr int kScanLimit = 5000;
    Placement probe = scanner.placement;
    probe.step = kScanStep;
    probe.heading = heading;
    for (int i = 0; i < kScanLimit; ++i) {
        for (const int layerNumber : {Layer::Actor, Layer::Thing}) {
            GameObject* seen = stepAndLook(probe, layerNumber, false);
            if (seen == nullptr || seen == &scanner) {
                continue;
            }
            if (matches(*seen)) {
                if (where != nullptr) {
                    *where = probe;
                }
                return seen;
            }
            if (!seeThrough(*seen, scanner.placement.y)) {
                return nullptr;
            }
        }
    }
    return nullptr;
}

}  // namespace ch
