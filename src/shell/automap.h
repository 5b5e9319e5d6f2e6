// The map on Tab: the level seen from above round the player, with only the cells the player's view has
// seen in this level: walls, doors in the colours of their keys, steps between floors of different
// heights, hazard floors and the way on. It only reads the level, so drawing it makes nothing think, and
// it is no part of the command word: demos and recordings play the same with or without it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pixels/pixel_format.h"

namespace ch {

class AngleTables;
class Canvas;
class World;
struct Placement;

class Automap {
  public:
    // How many cells the map spans from the top of the screen to the bottom, from the nearest zoom to the
    // farthest.
    static constexpr std::array<int32_t, 6> kZoomCells = {8, 12, 16, 24, 32, 48};
    static constexpr int32_t kDefaultZoom = 2;

    // The colours of the map, as pixels of the display's format.
    struct Colours {
        uint16_t background = 0;
        uint16_t floor = 0;
        uint16_t wall = 0;
        uint16_t step = 0;
        uint16_t grating = 0;
        uint16_t hazard = 0;
        uint16_t exit = 0;
        uint16_t door = 0;                  // a door that needs no key
        std::array<uint16_t, 3> keyDoor{};  // yellow, blue and green keys
        uint16_t player = 0;
    };

    // A new level: nothing seen yet and the map hidden. The colours are the level's own: the entries of
    // its palette nearest to what each colour means, so the map sits in the range of colours the level
    // is drawn with.
    void startLevel(const World& world, PixelFormat format);

    // The cells the tick's view saw (cell indices as the world gives them).
    void noteSeen(std::span<const int32_t> cells);
    bool seen(int32_t cell) const;

    bool shown() const { return shown_; }
    void show(bool on) { shown_ = on; }
    // Turning with the player (the player's heading up) rather than north up.
    bool rotating() const { return rotating_; }
    void setRotating(bool on) { rotating_ = on; }
    // An index into kZoomCells.
    int32_t zoom() const { return zoom_; }
    void zoomIn();
    void zoomOut();

    const Colours& colours() const { return colours_; }

    // Draws the map over the whole canvas, the viewer in its middle.
    void draw(Canvas& canvas, const World& world, const Placement& viewer, const AngleTables& angles) const;

    // Whether the map's keys were down at the previous look, so that a key acts once per press and a key
    // held from before (through a level change or a death) does nothing.
    struct HeldKeys {
        bool toggle = false;
        bool turn = false;
    };
    HeldKeys held;

  private:
    std::vector<uint8_t> seen_;
    bool shown_ = false;
    bool rotating_ = false;
    int32_t zoom_ = kDefaultZoom;
    Colours colours_;
};

}  // namespace ch
