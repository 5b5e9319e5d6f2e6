#pragma once

#include "world/game_object.h"

namespace ch {

// A floor and ceiling cell (kind 0): the floor is at the object's height, the ceiling at ceilingHeight,
// with its own pictures for ceiling, floor and the two orientations of the step sides.
class CellObject : public GameObject {
  public:
    using GameObject::GameObject;

    // Tail: ceiling height (negative counts as positive), ceiling picture, floor picture, first and
    // second side flics; both side pictures start at frame 0 with their image flags cleared.
    void readTail(std::istream& tail) override;
    void act(uint32_t& /*word*/, GameObject* /*actor*/) override {}

    virtual Image* ceilingImage() { return ceilingPicture; }
    virtual Image* floorImage() { return floorPicture; }
    virtual Image* firstSideImage() { return firstSide; }
    virtual Image* secondSideImage() { return secondSide; }
    // Makes frame n of the side flic current (its image flags cleared) and returns it.
    virtual Image* selectFirstSideFrame(int16_t n);
    virtual Image* selectSecondSideFrame(int16_t n);

    int16_t ceilingHeight = 0;
    Image* ceilingPicture = nullptr;
    Image* floorPicture = nullptr;
    Image* firstSide = nullptr;
    Image* secondSide = nullptr;
    Flic* firstSideFlic = nullptr;
    Flic* secondSideFlic = nullptr;
};

}  // namespace ch
