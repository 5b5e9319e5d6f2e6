#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>

#include "pixels/image.h"
#include "world/game_object.h"

namespace ch {

namespace DoorState {
constexpr uint8_t Open = 1;
constexpr uint8_t Closed = 2;
constexpr uint8_t Broken = 3;
}  // namespace DoorState

namespace DoorMode {
constexpr int16_t ClosesBySelf = 1;
constexpr int16_t Breakable = 10;
}  // namespace DoorMode

// A door across its cell (kind 7), opened by an acting object's use bit and locked by a key mask. It draws
// from a private copy of its picture's header so that how far it is open does not show on other objects
// that share the picture. The step counter is frameIndex (0 closed), the step period frameDelay.
class DoorObject : public GameObject {
  public:
    // Closed, one opening step, the definition's flags saved; not passable nor see-through, and blocking
    // sight unless the definition made it see-through.
    DoorObject(LevelServices& services, ObjectDefinition& definition);

    static constexpr int16_t kOpeningSteps = 12;  // from the first use on
    static constexpr uint32_t kStepMs = kEveryPassMs;
    static constexpr int16_t kBrokenScroll = 20;  // how far a broken door's picture drops, in 20ths
    static constexpr int16_t kLargestKeyMask = 15;

    // Tail: key mask (int16), door mode (int16), auto-close delay (int32, milliseconds).
    void readTail(std::istream& tail) override;
    // A key mask outside 0..15 or a negative delay. (Any picture will do: one shorter than 12 rows opens
    // without showing the slide.)
    std::string tailFault() const override;
    // The private picture, scrolled to the step counter unless the door is breakable.
    Image* currentImage() override;
    // A shot (hit bit) stops here unless the door is open, and breaks a breakable door, which then stays
    // open for good; the use bit opens the door when the acting object holds one of its keys (a trigger
    // holds them all).
    void act(uint32_t& word, GameObject* actor) override;

    // The door's three timed actions.
    void openStep();
    void waitToClose();
    void closeStep();
    // The message for a holder without the keys, chosen by the whole mask.
    static const char* keyMessage(int16_t mask);

    uint8_t doorState = DoorState::Closed;
    int32_t runningActions = 0;  // the door's own timed actions now running
    int16_t occupancy = 0;       // actors standing in the door's cell
    std::array<int16_t, 2> clearedDoorFields{};
    int16_t keyMask = 0;
    int16_t doorMode = 0;  // DoorMode; any other value stays open once opened
    int16_t steps = 1;     // opening steps; 12 from the first use on
    const char* lastKeyMessage = nullptr;
    int32_t autoCloseDelay = 0;  // milliseconds
    uint16_t savedFlags = 0;
    Image imageCopy;  // shares the pixels of the definition's picture
};

}  // namespace ch
