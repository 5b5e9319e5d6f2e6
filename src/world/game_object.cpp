/*
 * Builds an object from its definition. An animated object whose flic has no per-direction frames
 * is moved on by animate, which runs as a timed action and resets the scheduler period after each
 * frame. An animated object whose flic has per-direction frames has its picture picked on each
 * image lookup from where the viewer stands. Every lookup copies the object's drawing-mode bits
 * onto the picture it returns.
 */
#include "world/game_object.h"

#include "base/command_word.h"
#include "base/messages.h"
#include "formats/flic.h"
#include "graphics/angles.h"
#include "pixels/image.h"
#include "sound/sound_clip.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

namespace {
// Every object's list holds four entries, so at most three actions run at once.
constexpr int32_t kObjectActions = 4;
}  // namespace

GameObject::GameObject(LevelServices& levelServices, ObjectDefinition& definition)
    : TimedActionList(levelServices.scheduler, kObjectActions),
      services(levelServices),
      kind(definition.kind),
      code(definition.code),
      flags(definition.flags),
      scale(definition.scale),
      height(definition.height),
      mapValue(definition.mapValue),
      currentImageField(definition.image),
      flic(definition.flic),
      sound(std::move(definition.sound)) {
    frameIndex = 0;
    clearedField = 0;
    // Only non-directional flics get a timed action. Directional ones change frame only on image
    // lookups. A negative first delay is scheduled as 0.
    if (hasFlag(ObjectFlag::Animated) && flic != nullptr) {
        const FlicFrameView first = FrameAt(*flic, 0, directionTowardsViewer());
        currentImageField = first.image;
        if (flic->degreesPerDirection == 0) {
            addAction(&GameObject::animate, static_cast<uint32_t>(first.delay > 0 ? first.delay : 0));
        }
    }
}

GameObject::~GameObject() = default;

void GameObject::animate() {
    FlicFrameView frame = NextFrame(*flic, frameIndex, 0);
    if (frame.image == nullptr) {
        // The sequence has ended: start it again from the first frame.
        frame = NextFrame(*flic, frameIndex, 0);
    }
    // If the restart also yields no image, the flic has no frames, so the picture and period stay
    // unchanged.
    if (frame.image == nullptr) {
        return;
    }
    takeTimedFrame(frame);
    // The next call comes after the delay of the frame just taken, so each frame keeps its own
    // timing. Negative delays become 0.
    services.scheduler.setCurrentPeriod(static_cast<uint32_t>(frame.delay > 0 ? frame.delay : 0));
}

void GameObject::takeFrame(const FlicFrameView& frame) {
    currentImageField = frame.image;
    frameOffsetX = frame.offsetX;
    frameOffsetY = frame.offsetY;
}

void GameObject::takeTimedFrame(const FlicFrameView& frame) {
    takeFrame(frame);
    frameDelay = frame.delay;
}

// For example, scale 2 and a 64-row picture give 128. For a directional flic this also stores the
// frame facing the viewer.
int32_t GameObject::visualHeight() {
    const Image* picture = currentImage();
    return int32_t{scale} * picture->height;
}

Image* GameObject::currentImage() {
    return currentImageAt(placement.x, placement.z);
}

Image* GameObject::currentImageAt(int32_t x, int32_t z) {
    if (currentImageField == nullptr) {
        raiseError(services.log, messageText(Msg::ObjectNotCreated), static_cast<char>(code));
    }
    // Unlike shownImage, this writes the directional frame back into currentImageField.
    if (hasFlag(ObjectFlag::Animated) && flic != nullptr && flic->degreesPerDirection != 0) {
        currentImageField = FrameAt(*flic, 0, directionTowardsViewer(flic, x, z)).image;
    }
    return withDrawingModes(currentImageField);
}

Image* GameObject::shownImage(int32_t x, int32_t z) {
    Image* picture = currentImageField;
    if (picture != nullptr && hasFlag(ObjectFlag::Animated) && flic != nullptr &&
        flic->degreesPerDirection != 0) {
        picture = FrameAt(*flic, 0, directionTowardsViewer(flic, x, z)).image;
    }
    return withDrawingModes(picture);
}

Image* GameObject::withDrawingModes(Image* picture) const {
    if (picture == nullptr) {
        raiseError(services.log, messageText(Msg::ObjectNotCreated), static_cast<char>(code));
    }
    // Only the DrawingModes bits of the picture are replaced; its other flag bits are kept.
    picture->flags = static_cast<uint16_t>((picture->flags & ~ObjectFlag::DrawingModes) |
                                           (flags & ObjectFlag::DrawingModes));
    return picture;
}

void GameObject::act(uint32_t& word, GameObject* actor) {
    // The Hit bit is cleared only when there is an actor and this object is neither see-through
    // nor passable.
    if (actor != nullptr && !hasFlag(ObjectFlag::SeeThrough) && !hasFlag(ObjectFlag::Passable)) {
        word &= ~Command::Hit;
    }
}

int16_t GameObject::directionTowardsViewer(const Flic* shown, int32_t x, int32_t z) const {
    const World* world = services.world;
    const GameObject* viewer = world != nullptr ? world->viewer : nullptr;
    if (shown == nullptr || shown->degreesPerDirection == 0 || viewer == nullptr) {
        return 0;
    }
    const Placement& v = viewer->placement;
    // A viewer standing on the point gives a zero vector, which has no bearing, so direction 0 is
    // used.
    if (v.x == x && v.z == z) {
        return 0;
    }
    // The bearing from viewer to point is offset by the object's own heading, then wrapped into
    // range.
    const int32_t angle = services.angles.angleOfVector(z - v.z, x - v.x) + placement.heading;
    return normalizeAngle(static_cast<int16_t>(angle));
}

}  // namespace ch
