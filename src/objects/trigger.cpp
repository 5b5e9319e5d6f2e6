#include "objects/trigger.h"

#include <string>

#include "objects/monster.h"
#include "objects/player.h"
#include "sound/sound_clip.h"
#include "world/definition_line.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

namespace {

constexpr int32_t kFullLight = 30000;

}  // namespace

void TriggerObject::readTail(std::istream& tail) {
    CellObject::readTail(tail);
    targetCode = readCode(tail);
    value = readInt32(tail);
    // Read whole, then cut: the spaces between codes do not count towards the limit.
    std::string codes = readRestOfLine(tail, std::string::npos);
    std::erase(codes, ' ');
    if (codes.size() > kSpawnLimit) {
        codes.resize(kSpawnLimit);
    }
    spawnList = std::move(codes);
}

void TriggerObject::activate() {
    World* world = services.world;
    // The listed monsters, once: codes that name no monster are skipped.
    if (world != nullptr) {
        for (const char listed : spawnList) {
            if (auto* monster = dynamic_cast<MonsterObject*>(world->object(static_cast<uint8_t>(listed)))) {
                monster->spawn();
            }
        }
    }
    spawnList.clear();
    GameObject* target = world != nullptr ? world->object(targetCode) : nullptr;
    if (value >= TriggerValue::FirstCommandWord) {
        // A trigger holds every key, so the word opens any door it names.
        if (target != nullptr) {
            auto word = static_cast<uint32_t>(value);
            target->act(word, this);
        }
        if (sound != nullptr) {
            sound->play();
        }
        value = TriggerValue::SpawnOnly;
    } else if (value < TriggerValue::SpawnOnly) {
        if (value == TriggerValue::TeleportLightingUp) {
            services.view.lightEdge = kFullLight;
            services.view.lightStep = kFullLight;
        }
        // The value is kept: a teleporter works every time it is entered.
        PlayerObject* player = services.player;
        if (target != nullptr && player != nullptr) {
            player->currentTriggerCode = targetCode;
            player->teleportToCode(targetCode);
        }
    }
}

}  // namespace ch
