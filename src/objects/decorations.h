#pragma once

#include "world/game_object.h"

namespace ch {

// A solid block (kind 2): its height field is its visual height; image(n) shows frame n of its flic.
class WallObject : public GameObject {
  public:
    using GameObject::GameObject;
    int32_t visualHeight() override { return height; }
    Image* image(int16_t n) override;
};

// A fixed door-like panel across its cell (kind 4).
class PanelObject : public GameObject {
  public:
    using GameObject::GameObject;
};

// A static sprite standing on the floor (kind 6).
class DecorationObject : public GameObject {
  public:
    using GameObject::GameObject;
};

}  // namespace ch
