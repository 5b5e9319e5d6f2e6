#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "base/timed_actions.h"

namespace ch {

struct Flic;
struct FlicFrameView;
struct Image;
struct LevelServices;
class SoundClip;

// The position and motion of an object. Always copied whole.
struct Placement {
    int32_t x = 0;        // world units, east
    int32_t y = 0;        // world units, downwards
    int32_t z = 0;        // world units, north
    int16_t heading = 0;  // whole degrees 0..359
    int16_t turnRate = 0;
    int16_t actorMark = 0;  // actors set it to 3
    int16_t pitch = 0;
    int32_t moveSpeed = 0;
    int32_t step = 0;  // distance stepAndLook and walk move the placement; negative = forwards
    int32_t spare = 0;
    int32_t radius = 238;
};

// The code of an empty map cell.
constexpr uint8_t kSpaceCode = 32;

// The factory's switch: one class per kind. Kind 11 and unknown values make no object.
enum class ObjectKind : int16_t {
    Cell = 0,
    Player = 1,
    Wall = 2,
    Item = 3,
    Panel = 4,
    Actor = 5,
    Decoration = 6,
    Door = 7,
    Projectile = 8,
    Monster = 9,
    Weapon = 10,
    HazardFloor = 12,
    Trigger = 13,
};

namespace ObjectFlag {
constexpr uint16_t Blended = 0x0001;  // copied into the image's drawing mode
constexpr uint16_t BlocksSight = 0x0002;
constexpr uint16_t SeeThrough = 0x0008;  // copied into the image's transparency; shots pass through
constexpr uint16_t Passable = 0x0010;
constexpr uint16_t EndsSilently = 0x0040;  // a projectile that ends quietly at the end of its flight
constexpr uint16_t Dead = 0x0400;          // the code may be reused
constexpr uint16_t Animated = 0x0800;
constexpr uint16_t InFlight = 0x1000;
// The flags an object writes into its picture's flags whenever it is asked for it.
constexpr uint16_t DrawingModes = Blended | SeeThrough;
}  // namespace ObjectFlag

// One definition line of a level's "Game Object" section, completed from the reader's current resources.
struct ObjectDefinition {
    int16_t kind = 0;
    uint8_t code = 0;
    int16_t scale = 0;
    int16_t height = 0;
    Image* image = nullptr;
    Flic* flic = nullptr;
    std::unique_ptr<SoundClip> sound;
    uint16_t flags = 24;
    int16_t mapValue = 0;
};

// Every level object: cells, walls, doors, items, weapons, decorations, the player, monsters,
// projectiles, hazard floors and triggers. Objects act over time through their timed actions and talk
// to each other through act. This is all the world knows of them: the kinds live in src/objects, and
// the level gets them from the factory it is handed.
class GameObject : public TimedActionList {
  public:
    // Common construction: 4 timed-action entries, the definition's fields copied (the sound object is
    // taken over), and for animated objects the first frame and, for a flic without directions, the
    // animation action.
    GameObject(LevelServices& services, ObjectDefinition& definition);
    virtual ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Reads the rest of the definition line (numbers as a stream extractor with no base set reads them).
    virtual void readTail(std::istream& /*tail*/) {}
    // Why the tail just read cannot be used (a value the object would index a table with and that has no
    // meaning outside it); empty when it can. The factory refuses the line with this text.
    virtual std::string tailFault() const { return {}; }
    virtual void hook() {}
    // Scale times the current image's height, in world units.
    virtual int32_t visualHeight();
    // The image to draw now; raises "\nObject %c not created" when there is none. This is the logic's
    // question: the view of the tick asks it, and a monster thinks when asked.
    virtual Image* currentImage();
    // currentImage for a thing lying in the cell whose middle is (x, z): one object lies in every cell
    // that holds its code, so a directional flic faces the viewer from there.
    Image* currentImageAt(int32_t x, int32_t z);
    // The picture the object shows now, seen from (x, z), for drawing that must leave the level as it is
    // (a second view, a map, a tool): nothing thinks, steps or is stored. Raises as currentImage does.
    virtual Image* shownImage(int32_t x, int32_t z);
    virtual Image* image(int16_t /*n*/) { return currentImageField; }
    virtual int32_t query() { return 0; }
    // Draws the object over the view (the weapon in hand). lookOnly: for a picture between two ticks, which
    // must leave the level as it is (what it shows is asked with shownImage).
    virtual void drawOverlay(bool /*lookOnly*/ = false) {}
    // Receives a command word and the acting object (may be none). The base stops a shot here.
    virtual void act(uint32_t& word, GameObject* actor);

    ObjectKind objectKind() const { return static_cast<ObjectKind>(kind); }
    bool hasFlag(uint16_t flag) const { return (flags & flag) != 0; }
    // The direction from which the viewer sees this object, for choosing frames of its own flic, or of
    // another flic it shows (0 when that flic has no directions).
    int16_t directionTowardsViewer() const { return directionTowardsViewer(flic); }
    int16_t directionTowardsViewer(const Flic* shown) const {
        return directionTowardsViewer(shown, placement.x, placement.z);
    }
    // The same for the object standing at (x, z).
    int16_t directionTowardsViewer(const Flic* shown, int32_t x, int32_t z) const;

    LevelServices& services;

    int16_t kind = 0;
    uint8_t code = 0;
    uint16_t flags = 0;
    int16_t scale = 0;
    int16_t height = 0;
    int16_t mapValue = 0;
    uint32_t commandWord = 0;
    int16_t frameOffsetX = 0;
    int16_t frameOffsetY = 0;
    int16_t clearedField = 0;
    void* state = nullptr;
    Placement placement;
    Image* currentImageField = nullptr;
    Flic* flic = nullptr;
    std::unique_ptr<SoundClip> sound;
    int16_t frameIndex = 0;
    int16_t frameDelay = 0;

  protected:
    // Makes a flic frame the object's current picture, with its drawing offsets; the timed form also keeps
    // the frame's delay.
    void takeFrame(const FlicFrameView& frame);
    void takeTimedFrame(const FlicFrameView& frame);
    // Writes the object's drawing modes into the picture (pictures are shared, so at every query) and
    // returns it; raises when there is none.
    Image* withDrawingModes(Image* picture) const;
    // The animation action of a non-directional animated flic: steps to the next frame, wrapping at the
    // end, and keeps each frame for its own delay.
    void animate();
};

}  // namespace ch
