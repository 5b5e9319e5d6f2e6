#include "objects/actors.h"

#include <algorithm>
#include <cstdlib>

#include "base/messages.h"
#include "formats/flic.h"
#include "formats/loaders.h"
#include "graphics/angles.h"
#include "graphics/frame_buffer.h"
#include "objects/level_objects.h"
#include "world/game_state.h"
#include "world/services.h"

namespace ch {

namespace {

// The player tick and the monster tick run on every pass.
constexpr uint32_t kTickMs = 41;
constexpr int32_t kActorRadius = 238;
constexpr int16_t kLargestTurnRate = 359;

}  // namespace

int16_t readInt16(std::istream& tail) {
    // Read wide, then narrowed, so that "0xFFFF" is -1 rather than a failed read.
    return static_cast<int16_t>(readTailNumber<long>(tail));
}

int32_t readInt32(std::istream& tail) {
    return readTailNumber<int32_t>(tail);
}

int16_t tailMagnitude(int16_t value) {
    return static_cast<int16_t>(std::min(std::abs(int32_t{value}), int32_t{INT16_MAX}));
}

uint8_t readCode(std::istream& tail) {
    startTailField(tail);
    char code = 0;
    tail >> code;
    return static_cast<uint8_t>(code);
}

std::string readRestOfLine(std::istream& tail, size_t limit) {
    std::string text;
    // Only the one separator is skipped, so the text keeps its own leading blanks; at the end of the line
    // there is nothing to skip, and the next line must not be taken for this one's text.
    const int separator = tail.peek();
    if (separator != std::char_traits<char>::eof() && separator != '\n') {
        tail.get();
    }
    std::getline(tail, text);
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

ActorObject::ActorObject(LevelServices& levelServices, ObjectDefinition& definition)
    : GameObject(levelServices, definition) {
    placement.radius = kActorRadius;
    placement.step = 0;
    placement.actorMark = 3;
    commandWord = 0;
    ownCode = code;
}

void ActorObject::readTail(std::istream& tail) {
    placement.moveSpeed = readInt32(tail);
    // Every sine and cosine of the heading is a table lookup, so it must be a direction in 0..359; any
    // whole number of degrees names one.
    placement.heading = normalizeAngle(readInt16(tail));
    placement.turnRate = readInt16(tail);
}

std::string ActorObject::tailFault() const {
    // Unlike a heading, a rate has no wrap that would keep its meaning: 400 is not 40 degrees a tick.
    if (placement.turnRate < 0 || placement.turnRate > kLargestTurnRate) {
        return formatMessage("turn rate %d is not 0..%d", {placement.turnRate, kLargestTurnRate});
    }
    return {};
}

PlayerObject::PlayerObject(LevelServices& levelServices, ObjectDefinition& definition)
    : ActorObject(levelServices, definition) {
    isPlayer = 1;
    bobAmplitude = 20;
    aimCone = 30;
    weaponHeightOffset = -100;
    livesLeft = static_cast<int16_t>(services.state.lives);
    services.player = this;
    addAction(&PlayerObject::tick, kTickMs);
}

PlayerObject::~PlayerObject() {
    if (services.player == this) {
        services.player = nullptr;
    }
}

void PlayerObject::readTail(std::istream& tail) {
    ActorObject::readTail(tail);
    for (int16_t slot = 0; slot <= Attribute::Keys; ++slot) {
        attributes[static_cast<size_t>(slot)] = readInt16(tail);
    }
    firstSoundName = readName(tail);
    hurtSoundName = readName(tail);
    firstSound = services.requestSound(firstSoundName);
    hurtSound = services.requestSound(hurtSoundName);
    for (size_t slot = 12; slot < Attribute::kSlots; ++slot) {
        attributes[slot] = readInt16(tail);
    }
    if (StatusPanelPort* panel = services.panel) {
        panel->setHealth(attributes[Attribute::Health]);
        panel->setAmmo(ammo[0]);
    }
}

}  // namespace ch
