#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "world/game_object.h"

namespace ch {

// Something the player picks up from the thing layer (kind 3): an attribute number and an amount for the
// player's give, and the message shown when it is taken.
class ItemObject : public GameObject {
  public:
    static constexpr size_t kMessageLimit = 39;

    using GameObject::GameObject;

    // Tail: attribute (int16), amount (int16), then the rest of the line as the message.
    void readTail(std::istream& tail) override;
    // Taken by the player: shows the message and plays the sound; non-zero when the item leaves the map.
    virtual int32_t pickUp();
    // A shot passing through: a harmful item lying low is destroyed and stops it; anything else lets it
    // pass.
    void act(uint32_t& word, GameObject* actor) override;

    int16_t attribute = 0;
    int16_t amount = 0;
    std::string message;
};

}  // namespace ch
