#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "world/services.h"

namespace ch::test {

// A status panel that remembers the last value of each report, for tests of the objects.
struct RecordingPanel final : StatusPanelPort {
    std::string message;
    int16_t health = -1;
    int16_t ammo = -1;
    int16_t maxHealth = -1;
    int16_t maxAmmo = -1;
    int16_t keys = -1;
    int16_t firstCounter = -1;
    int16_t secondCounter = -1;
    int messages = 0;  // how many messages were set

    void setMessage(std::string_view text) override {
        message = text;
        ++messages;
    }
    void setHealth(int16_t value) override { health = value; }
    void setAmmo(int16_t value) override { ammo = value; }
    void setMaxHealth(int16_t value) override { maxHealth = value; }
    void setMaxAmmo(int16_t value) override { maxAmmo = value; }
    void setKeys(int16_t value) override { keys = value; }
    void setFirstCounter(int16_t value) override { firstCounter = value; }
    void setSecondCounter(int16_t value) override { secondCounter = value; }
};

}  // namespace ch::test
