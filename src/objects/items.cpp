/*
 * Runs items, weapons, doors, projectiles, hazard floors and triggers once their tails are read.
 * Weapons enter themselves in the weapon table in services and leave it when destroyed. A door is
 * a small state machine: act starts openStep and, for a self-closing door, waitToClose, which
 * hands over to closeStep; these share frameIndex as the step counter, runningActions as the count
 * of live actions and savedFlags as the flags to restore. A trigger spawns its listed monsters
 * once, then sends a command word once or teleports the player each time.
 */
#include "objects/items.h"

#include <algorithm>

#include "base/command_word.h"
#include "base/messages.h"
#include "formats/loaders.h"
#include "graphics/frame_buffer.h"
#include "objects/actors.h"
#include "sound/sound_clip.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

namespace {

// The attribute number that ends the level instead of changing the player.
constexpr int16_t kLevelExit = 1000;
constexpr uint32_t kFlowMs = 33;
constexpr int16_t kFlowSteps = 30;
constexpr uint16_t kFlowingSideFlags = 0x400;
constexpr int32_t kFullLight = 30000;
// Only this negative value also lights the view fully, setting both light fields to kFullLight
// before the teleport; other negative values only teleport.
constexpr int32_t kTeleportLightingUp = -2;

}  // namespace

void ItemObject::readTail(std::istream& tail) {
    attribute = readInt16(tail);
    amount = readInt16(tail);
    message = readRestOfLine(tail, kMessageLimit);
}

int32_t ItemObject::pickUp() {
    if (StatusPanelPort* panel = services.panel) {
        panel->setMessage(message);
    }
    if (sound != nullptr && !sound->isPlaying()) {
        sound->play();
    }
    // An exit stays where it is.
    return attribute == kLevelExit ? 0 : 1;
}

WeaponObject::~WeaponObject() {
    // The table must not keep a weapon that is gone.
    if (weaponSlot >= 0 && weaponSlot < kSlots && services.weapons[static_cast<size_t>(weaponSlot)] == this) {
        // Comparing with this first means that when a later weapon has taken the same slot,
        // destroying the earlier one leaves the newer entry in place.
        services.weapons[static_cast<size_t>(weaponSlot)] = nullptr;
    }
}

void WeaponObject::readTail(std::istream& tail) {
    weaponSlot = readInt16(tail);
    fireFrame = readInt16(tail);
    ItemObject::readTail(tail);
    // A slot outside the table is refused by tailFault; until then the weapon stays out of the table.
    if (weaponSlot >= 0 && weaponSlot < kSlots) {
        // Entry happens while reading, so a later weapon with the same slot replaces this one in
        // the table.
        services.weapons[static_cast<size_t>(weaponSlot)] = this;
    }
    drawOffsetX = 0;
    drawOffsetY = 0;
}

std::string WeaponObject::tailFault() const {
    if (weaponSlot < 0 || weaponSlot >= kSlots) {
        // For a slot of 12 this reads "weapon slot 12 is not 0..9".
        return formatMessage("weapon slot %d is not 0..%d", {weaponSlot, kSlots - 1});
    }
    return {};
}

DoorObject::DoorObject(LevelServices& levelServices, ObjectDefinition& definition)
    : GameObject(levelServices, definition) {
    doorState = DoorState::Closed;
    runningActions = 0;
    occupancy = 0;
    steps = 1;
    frameDelay = 0;
    // savedFlags keeps the definition's flags from before Passable and SeeThrough are cleared;
    // closeStep restores from it.
    savedFlags = flags;
    if (currentImageField != nullptr) {
        imageCopy = *currentImageField;
        currentImageField = &imageCopy;
    }
    flags = static_cast<uint16_t>(flags & ~(ObjectFlag::Passable | ObjectFlag::SeeThrough));
    // A definition that was see-through loses SeeThrough while closed but still does not block
    // sight.
    if ((savedFlags & ObjectFlag::SeeThrough) == 0) {
        flags |= ObjectFlag::BlocksSight;
    }
}

void DoorObject::readTail(std::istream& tail) {
    keyMask = readInt16(tail);
    doorMode = readInt16(tail);
    autoCloseDelay = readInt32(tail);
}

std::string DoorObject::tailFault() const {
    if (keyMask < 0 || keyMask > kLargestKeyMask) {
        return formatMessage("key mask %d is not 0..%d", {keyMask, kLargestKeyMask});
    }
    if (autoCloseDelay < 0) {
        return formatMessage("auto-close delay %d is negative", {autoCloseDelay});
    }
    return {};
}

const char* DoorObject::keyMessage(int16_t mask) {
    // Matched on the whole mask: a mask of 3 fits no case and gives the general NeedKey text.
    switch (mask) {
        case 1:
            return messageText(Msg::NeedYellowKey);
        case 2:
            return messageText(Msg::NeedBlueKey);
        case 4:
            return messageText(Msg::NeedGreenKey);
        case 8:
            return messageText(Msg::SecretDoor);
        default:
            return messageText(Msg::NeedKey);
    }
}

namespace {

// The keys an acting object holds: a trigger holds every key, an actor its key attribute, anything else
// none.
int16_t keysHeldBy(const GameObject* actor) {
    if (actor == nullptr) {
        return 0;
    }
    if (actor->objectKind() == ObjectKind::Trigger) {
        // As int16 this is -1 with all bits set, so it shares a bit with every nonzero key mask.
        return static_cast<int16_t>(0xFFFF);
    }
    if (const auto* holder = dynamic_cast<const ActorObject*>(actor)) {
        return holder->attributes[Attribute::Keys];
    }
    return 0;
}

void setMessage(LevelServices& services, std::string_view text) {
    if (StatusPanelPort* panel = services.panel) {
        panel->setMessage(text);
    }
}

}  // namespace

void DoorObject::act(uint32_t& word, GameObject* actor) {
    const bool breakable = doorMode == DoorMode::Breakable;
    // The hit is absorbed while the door lacks SeeThrough, which holds from the constructor until
    // the first opening step and again after closing, or while a breakable door is still whole.
    if ((word & Command::Hit) != 0 &&
        (!hasFlag(ObjectFlag::SeeThrough) || (breakable && doorState != DoorState::Broken))) {
        word &= ~Command::Hit;
        if (breakable && doorState != DoorState::Broken) {
            doorState = DoorState::Broken;
            imageCopy.scrollSteps = kBrokenScroll;
            imageCopy.scrollStep = kBrokenScroll;
            // The leaf is gone: the doorway is open like an open door's, to walk, to see and to shoot
            // through, and its emptied picture shows what lies behind instead of a black slab.
            flags = static_cast<uint16_t>((flags | ObjectFlag::Passable | ObjectFlag::SeeThrough) &
                                          ~ObjectFlag::BlocksSight);
        }
    }
    // A breakable door never opens by use and returns before the use bit is cleared, so the bit
    // stays in the word.
    if (breakable) {
        return;
    }
    // A use while an open or close sequence runs starts nothing; only the use bit is cleared.
    if ((word & Command::Use) != 0 && runningActions == 0) {
        // The constructor's single step becomes 12 at the first use, even when that use is refused
        // for want of a key.
        steps = kOpeningSteps;
        const int16_t keys = keysHeldBy(actor);
        if (keyMask != 0 && (keyMask & keys) == 0 && doorState == DoorState::Closed) {
            // Only the player is told; another actor without the key is turned away silently.
            if (actor != nullptr && actor == services.player) {
                lastKeyMessage = keyMessage(keyMask);
                setMessage(services, lastKeyMessage);
            }
            return;
        }
        if (doorState == DoorState::Closed) {
            runningActions += 1;
            addAction(&DoorObject::openStep, kStepMs);
            // A self-closing door runs two actions, so runningActions reaches 2; openStep and
            // closeStep each take one off when they finish, and waitToClose hands its share to
            // closeStep.
            if (doorMode == DoorMode::ClosesBySelf) {
                runningActions += 1;
                addAction(&DoorObject::waitToClose, static_cast<uint32_t>(autoCloseDelay));
            }
        }
    }
    word &= ~Command::Use;
}

void DoorObject::openStep() {
    // From frameIndex 0 with 12 steps, runs 1 to 13 raise it to 13, the fourth run makes the door
    // passable (4 > 12 / 4 = 3), and the fourteenth run finds 13 > 12 and finishes opening.
    if (doorState == DoorState::Closed && frameIndex <= steps) {
        flags = static_cast<uint16_t>((flags | ObjectFlag::SeeThrough) & ~ObjectFlag::BlocksSight);
        // Every step after the first waits frameDelay milliseconds, 0 from the constructor,
        // instead of kStepMs.
        scheduler().setCurrentPeriod(static_cast<uint32_t>(frameDelay));
        if (sound != nullptr) {
            sound->playLooping();
        }
        frameIndex = static_cast<int16_t>(frameIndex + 1);
        if (frameIndex > steps / 4) {
            flags |= ObjectFlag::Passable;
        }
        return;
    }
    doorState = DoorState::Open;
    flags |= ObjectFlag::Passable;
    if (sound != nullptr) {
        sound->stop();
    }
    setMessage(services, messageText(Msg::DoorOpened));
    runningActions -= 1;
    endCurrentAction();
}

void DoorObject::waitToClose() {
    // Runs every autoCloseDelay milliseconds until the door is open with no actor in its cell,
    // then starts closeStep at that same period and ends itself.
    if (doorState == DoorState::Open && occupancy == 0) {
        addAction(&DoorObject::closeStep, static_cast<uint32_t>(autoCloseDelay));
        endCurrentAction();
    }
}

void DoorObject::closeStep() {
    // An actor in the doorway holds the door at its current step without reopening it.
    if (occupancy > 0) {
        return;
    }
    if (doorState == DoorState::Open && frameIndex > 0) {
        // Passable goes at the first closing step, whereas opening grants it only past a quarter
        // of the steps.
        flags = static_cast<uint16_t>(flags & ~ObjectFlag::Passable);
        frameIndex = static_cast<int16_t>(frameIndex - 1);
        scheduler().setCurrentPeriod(static_cast<uint32_t>(frameDelay));
        if (sound != nullptr) {
            sound->playLooping();
        }
        return;
    }
    doorState = DoorState::Closed;
    frameIndex = 0;
    // The closed flags are the definition's with SeeThrough cleared, plus BlocksSight unless the
    // definition was see-through.
    flags = savedFlags;
    if (sound != nullptr) {
        sound->stop();
    }
    flags = static_cast<uint16_t>(flags & ~ObjectFlag::SeeThrough);
    if ((savedFlags & ObjectFlag::SeeThrough) == 0) {
        flags |= ObjectFlag::BlocksSight;
    }
    setMessage(services, messageText(Msg::DoorClosed));
    runningActions -= 1;
    endCurrentAction();
}

Image* DoorObject::currentImage() {
    // A broken door keeps the full scroll that act gave it.
    if (doorMode != DoorMode::Breakable) {
        imageCopy.scrollSteps = steps != 0 ? steps : int16_t{1};
        // With 12 steps, frameIndex 5 shows scroll 5 of 12, and the 13 left by opening is shown as
        // 12.
        imageCopy.scrollStep = std::min(steps, frameIndex);
    }
    return GameObject::currentImage();
}

void ProjectileObject::readTail(std::istream& tail) {
    // Negated in 64 bits: the placement's step is negative for forwards, and -INT32_MIN must not overflow.
    placement.step = static_cast<int32_t>(-int64_t{readInt32(tail)});
    unusedTailValue = readInt16(tail);
    ResourceArchive& archive = *services.archive;
    const PixelFormat format = services.frame.format;
    bloodFlic = LoadFlic(archive, format, readName(tail));
    const int16_t damageRead = readInt16(tail);
    // Only the sign chooses hitsOwnKind; with damage 31, halfDamage is 15, the division rounding
    // down.
    hitsOwnKind = damageRead < 0 ? 1u : 0u;
    damage = tailMagnitude(damageRead);
    halfDamage = static_cast<int16_t>(damage / 2);
    explosionFlic = LoadFlic(archive, format, readName(tail));
}

HazardFloorObject::HazardFloorObject(LevelServices& levelServices, ObjectDefinition& definition)
    : CellObject(levelServices, definition) {
    frameIndex = 30;
    frameDelay = 0;
}

void HazardFloorObject::readTail(std::istream& tail) {
    CellObject::readTail(tail);
    attribute = readInt16(tail);
    amountPerSecond = readInt16(tail);
    // An exit neither flows nor gets the flowing side flags.
    if (attribute != kLevelExit) {
        if (secondSide != nullptr) {
            secondSide->flags = kFlowingSideFlags;
        }
        addAction(&HazardFloorObject::flow, kFlowMs);
    }
}

void HazardFloorObject::flow() {
    frameIndex = static_cast<int16_t>(frameIndex + 1);
    if (frameIndex >= kFlowSteps) {
        frameIndex = 0;
    }
    for (Image* picture : {currentImageField, secondSide}) {
        if (picture != nullptr) {
            picture->scrollSteps = kFlowSteps;
            picture->scrollStep = frameIndex;
        }
    }
}

int32_t HazardFloorObject::activate() {
    // The sound of an exit starts again from the beginning while the player wades in it.
    if (attribute == kLevelExit && sound != nullptr) {
        sound->stop();
        sound->play();
    }
    return 0;
}

void TriggerObject::readTail(std::istream& tail) {
    CellObject::readTail(tail);
    targetCode = readCode(tail);
    value = readInt32(tail);
    // Read whole, then cut: the spaces between codes do not count towards the limit.
    std::string codes = readRestOfLine(tail, std::string::npos);
    std::erase(codes, ' ');
    // After removing spaces "a b c" is "abc"; of 300 codes only the first 254 stay.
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
    // Cleared even without a world, so a second activation spawns nothing.
    spawnList.clear();
    GameObject* target = world != nullptr ? world->object(targetCode) : nullptr;
    // The word is sent once: value becomes 0, so later activations, with the list already empty,
    // do nothing.
    if (value >= 1) {
        // A trigger holds every key, so the word opens any door it names.
        if (target != nullptr) {
            auto word = static_cast<uint32_t>(value);
            target->act(word, this);
        }
        if (sound != nullptr) {
            sound->play();
        }
        value = 0;
    } else if (value < 0) {
        if (value == kTeleportLightingUp) {
            services.view.lightEdge = kFullLight;
            services.view.lightStep = kFullLight;
        }
        // The value is kept: a teleporter works every time it is entered.
        PlayerObject* player = services.player;
        // Without an object at targetCode the player is not moved.
        if (target != nullptr && player != nullptr) {
            player->currentTriggerCode = targetCode;
            player->teleportToCode(targetCode);
        }
    }
}

}  // namespace ch
