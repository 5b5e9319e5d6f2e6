/*
 * Gives a door its behaviour on a shared picture. The constructor makes a private copy of the
 * picture's header. act turns hit and use bits into breaking or opening. Opening schedules the
 * timed actions openStep, then for a self-closing door waitToClose, which hands over to closeStep.
 * runningActions counts those actions, and uses are ignored while it is above 0. The actions step
 * frameIndex up or down, switch the passable and sight flags, and currentImage turns frameIndex
 * into the copy's scroll.
 */
#include "objects/door.h"

#include <algorithm>
#include <string_view>

#include "base/command_word.h"
#include "base/messages.h"
#include "objects/player.h"
#include "sound/sound_clip.h"
#include "world/definition_line.h"
#include "world/services.h"

namespace ch {

DoorObject::DoorObject(LevelServices& levelServices, ObjectDefinition& definition)
    : GameObject(levelServices, definition) {
    doorState = DoorState::Closed;
    runningActions = 0;
    occupancy = 0;
    steps = 1;
    frameDelay = 0;
    // Kept so that closeStep can bring back the definition's flags once the door shuts again.
    savedFlags = flags;
    // With a picture, the door points at its own copy from here on, so scrolling the copy in
    // currentImage leaves other objects holding the same picture unchanged.
    if (currentImageField != nullptr) {
        imageCopy = *currentImageField;
        currentImageField = &imageCopy;
    }
    // A closed door starts neither passable nor see-through, whatever the definition said.
    flags = static_cast<uint16_t>(flags & ~(ObjectFlag::Passable | ObjectFlag::SeeThrough));
    if ((savedFlags & ObjectFlag::SeeThrough) == 0) {
        flags |= ObjectFlag::BlocksSight;
    }
}

void DoorObject::readTail(std::istream& tail) {
    keyMask = readInt16(tail);
    doorMode = readInt16(tail);
    autoCloseDelay = readInt32(tail);
}

// An empty string means the tail is usable, and only the first fault is reported, the mask before
// the delay. E.g. mask 16 gives "key mask 16 is not 0..15".
std::string DoorObject::tailFault() const {
    if (keyMask < 0 || keyMask > kLargestKeyMask) {
        return formatMessage("key mask %d is not 0..%d", {keyMask, kLargestKeyMask});
    }
    if (autoCloseDelay < 0) {
        return formatMessage("auto-close delay %d is negative", {autoCloseDelay});
    }
    return {};
}

// Only a mask of exactly one bit gets its own message: mask 3 or mask 0 falls to the default.
const char* DoorObject::keyMessage(int16_t mask) {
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
        // 0xFFFF as int16_t is -1 with every bit set, so it matches any non-zero key mask.
        return static_cast<int16_t>(0xFFFF);
    }
    if (const auto* holder = dynamic_cast<const ActorObject*>(actor)) {
        return holder->attributes[Attribute::Keys];
    }
    return 0;
}

void setMessage(LevelServices& services, std::string_view text) {
    // With no status panel the message is simply dropped.
    if (StatusPanelPort* panel = services.panel) {
        panel->setMessage(text);
    }
}

}  // namespace

void DoorObject::act(uint32_t& word, GameObject* actor) {
    const bool breakable = doorMode == DoorMode::Breakable;
    // Once openStep has made the door see-through, a shot keeps its hit bit and goes on. A
    // breakable door that is still whole takes the shot even if see-through.
    if ((word & Command::Hit) != 0 &&
        (!hasFlag(ObjectFlag::SeeThrough) || (breakable && doorState != DoorState::Broken))) {
        word &= ~Command::Hit;
        if (breakable && doorState != DoorState::Broken) {
            doorState = DoorState::Broken;
            // Setting both to 20 scrolls the private picture all the way, 20 of 20, and
            // currentImage never overwrites it for a breakable door.
            imageCopy.scrollSteps = kBrokenScroll;
            imageCopy.scrollStep = kBrokenScroll;
            // The leaf is gone: the doorway is open like an open door's, to walk, to see and to shoot
            // through, and its emptied picture shows what lies behind instead of a black slab.
            flags = static_cast<uint16_t>((flags | ObjectFlag::Passable | ObjectFlag::SeeThrough) &
                                          ~ObjectFlag::BlocksSight);
        }
    }
    // A breakable door never opens by use, and its use bit is left in the word.
    if (breakable) {
        return;
    }
    // While any timed action runs, a use does nothing but lose its bit below, so a sliding or
    // waiting door cannot be started twice.
    if ((word & Command::Use) != 0 && runningActions == 0) {
        // steps goes from its initial 1 to 12 on the first use, even one refused for lack of a
        // key.
        steps = kOpeningSteps;
        const int16_t keys = keysHeldBy(actor);
        // The lock only guards a closed door, and mask 0 means unlocked. E.g. mask 2 with keys 5
        // (bits 1 and 4) fails, and the use bit stays in the word.
        if (keyMask != 0 && (keyMask & keys) == 0 && doorState == DoorState::Closed) {
            // Only the player is told which key is missing; other actors fail silently.
            if (actor != nullptr && actor == services.player) {
                lastKeyMessage = keyMessage(keyMask);
                setMessage(services, lastKeyMessage);
            }
            return;
        }
        // An open door with no action running belongs to a mode that does not close by itself, so
        // the use only loses its bit.
        if (doorState == DoorState::Closed) {
            runningActions += 1;
            addAction(&DoorObject::openStep, kStepMs);
            // waitToClose's count is only taken back when closeStep finishes, so a self-closing
            // door accepts no use until it has shut again.
            if (doorMode == DoorMode::ClosesBySelf) {
                runningActions += 1;
                addAction(&DoorObject::waitToClose, static_cast<uint32_t>(autoCloseDelay));
            }
        }
    }
    word &= ~Command::Use;
}

// Called once per period while opening. With steps 12, the calls raise frameIndex from 0 to 13,
// and the door becomes passable at 4 because 4 > 12/4 = 3. The next call finds 13 > 12 and
// finishes the opening.
void DoorObject::openStep() {
    if (doorState == DoorState::Closed && frameIndex <= steps) {
        flags = static_cast<uint16_t>((flags | ObjectFlag::SeeThrough) & ~ObjectFlag::BlocksSight);
        // The first call waited kStepMs, and later ones wait frameDelay.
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
    // For a self-closing door the count of waitToClose still remains, so uses stay ignored.
    runningActions -= 1;
    endCurrentAction();
}

// Runs every autoCloseDelay ms and does nothing until the door is fully open with its cell empty,
// then hands over to closeStep.
void DoorObject::waitToClose() {
    if (doorState == DoorState::Open && occupancy == 0) {
        // closeStep inherits waitToClose's share of runningActions, which is why no decrement
        // happens here.
        addAction(&DoorObject::closeStep, static_cast<uint32_t>(autoCloseDelay));
        endCurrentAction();
    }
}

void DoorObject::closeStep() {
    // An actor in the doorway halts the closing where it stands, and the action keeps running
    // until the cell is empty.
    if (occupancy > 0) {
        return;
    }
    if (doorState == DoorState::Open && frameIndex > 0) {
        // The door stops being passable at its first closing step, and frameIndex counts back down
        // to 0, one per period.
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
    // The definition's flags come back, then see-through is cleared and blocks-sight set as in the
    // constructor.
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
    if (doorMode != DoorMode::Breakable) {
        // E.g. steps 12 and frameIndex 6 scrolls the copy 6 of 12, and min holds frameIndex 13 at
        // 12. Before the first use steps is 1, so any frameIndex above 0 shows fully scrolled.
        imageCopy.scrollSteps = steps != 0 ? steps : int16_t{1};
        imageCopy.scrollStep = std::min(steps, frameIndex);
    }
    return GameObject::currentImage();
}

}  // namespace ch
