// A weapon the player carries: its tail, raising, lowering and the firing animation, and its drawing over
// the view together with the aiming mark.
#include "objects/weapon.h"

#include <algorithm>

#include "base/messages.h"
#include "formats/flic.h"
#include "graphics/canvas.h"
#include "objects/player.h"
#include "render/camera.h"
#include "world/definition_line.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

namespace {

constexpr uint32_t kAnimationMs = 20;
constexpr int16_t kRaiseRuns = 2;
constexpr int16_t kLowerRuns = 3;
constexpr uint8_t kAimingMarkCode = '0';

uint32_t periodOf(int16_t delay) {
    return static_cast<uint32_t>(std::max<int16_t>(delay, 0));
}

}  // namespace

// Clears the weapon table's entry only when it still points at this weapon, so a later weapon
// registered in the same slot keeps its place.
WeaponObject::~WeaponObject() {
    // The table must not keep a weapon that is gone.
    if (weaponSlot >= 0 && weaponSlot < kSlots && services.weapons[static_cast<size_t>(weaponSlot)] == this) {
        services.weapons[static_cast<size_t>(weaponSlot)] = nullptr;
    }
}

// The slot and the fire frame come before the item tail, and the weapon is entered in the weapon
// table once its whole tail is read.
void WeaponObject::readTail(std::istream& tail) {
    weaponSlot = readInt16(tail);
    fireFrame = readInt16(tail);
    ItemObject::readTail(tail);
    // A slot outside the table is refused by tailFault; until then the weapon stays out of the table.
    if (weaponSlot >= 0 && weaponSlot < kSlots) {
        services.weapons[static_cast<size_t>(weaponSlot)] = this;
    }
    drawOffsetX = 0;
    drawOffsetY = 0;
}

std::string WeaponObject::tailFault() const {
    if (weaponSlot < 0 || weaponSlot >= kSlots) {
        return formatMessage("weapon slot %d is not 0..%d", {weaponSlot, kSlots - 1});
    }
    return {};
}

// Ignored while raising or already ready; otherwise shows flic frame 0 at once and starts the
// animation action, which counts the raise counter from 2 down to 0 before the weapon turns Ready.
void WeaponObject::raise() {
    if (weaponState == WeaponState::Raising || weaponState == WeaponState::Ready) {
        return;
    }
    weaponState = WeaponState::Raising;
    frameIndex = 0;
    drawOffsetX = 0;
    drawOffsetY = 0;
    if (flic != nullptr && flic->frameCount > 0) {
        if (Image* first = FrameInfo(*flic, 0, directionTowardsViewer()).image) {
            currentImageField = first;
        }
    }
    startAnimation();
    raiseCounter = kRaiseRuns;
}

// Counts the raise counter up from 0; on the third run the weapon is Hidden and the animation
// action ends.
void WeaponObject::lower() {
    if (weaponState == WeaponState::Lowering || weaponState == WeaponState::Hidden) {
        return;
    }
    weaponState = WeaponState::Lowering;
    raiseCounter = 0;
    frameIndex = 0;
    // A lowering that was started while the animation stood still must still run to its end.
    startAnimation();
}

// True only from Ready, which also keeps a shot from starting while the weapon is raised, lowered
// or already firing; the running animation action then steps the fire frames.
bool WeaponObject::trigger() {
    if (weaponState != WeaponState::Ready) {
        return false;
    }
    weaponState = WeaponState::Firing;
    frameIndex = 0;
    raiseCounter = 0;
    return true;
}

// The flag keeps a second animation action from being scheduled while one already runs.
void WeaponObject::startAnimation() {
    if (!animating_) {
        animating_ = true;
        addAction(&WeaponObject::animationAction, kAnimationMs);
    }
}

void WeaponObject::stopAnimation() {
    animating_ = false;
    endCurrentAction();
}

// Raising and lowering repeat every 20 ms; Firing and Ready take their period from the shown
// frame's delay instead.
void WeaponObject::animationAction() {
    TimedActionScheduler& scheduler = services.scheduler;
    switch (weaponState) {
        case WeaponState::Raising:
            raiseCounter = static_cast<int16_t>(raiseCounter - 1);
            if (raiseCounter <= 0) {
                raiseCounter = 0;
                weaponState = WeaponState::Ready;
            }
            scheduler.setCurrentPeriod(kAnimationMs);
            return;
        case WeaponState::Lowering:
            raiseCounter = static_cast<int16_t>(raiseCounter + 1);
            if (raiseCounter >= kLowerRuns) {
                weaponState = WeaponState::Hidden;
                stopAnimation();
                return;
            }
            scheduler.setCurrentPeriod(kAnimationMs);
            return;
        // Example: with a fire frame of 3 and 5 flic frames, frame 3 shoots and frame 5 returns
        // the weapon to Ready at frame 0; with a fire frame of 7, the shot comes when frame 5 is
        // reached.
        case WeaponState::Firing: {
            raiseCounter = 0;
            frameIndex = static_cast<int16_t>(frameIndex + 1);
            if (frameIndex == fireFrame) {
                shoot();
            }
            const int16_t total = flic != nullptr ? flic->frameCount : int16_t{0};
            // Checked again because shoot, through the player's fire, may have changed the state.
            if (weaponState == WeaponState::Firing && frameIndex >= total) {
                weaponState = WeaponState::Ready;
                frameIndex = 0;
                // A fire frame past the end of the animation still fires once.
                if (total < fireFrame) {
                    shoot();
                }
            }
            // The last round may have sent the weapon down meanwhile.
            if (weaponState == WeaponState::Lowering) {
                scheduler.setCurrentPeriod(kAnimationMs);
                return;
            }
            showFrame();
            return;
        }
        case WeaponState::Ready:
            showFrame();
            return;
        default:
            stopAnimation();
            return;
    }
}

// Negative frame delays become a period of 0 through periodOf.
void WeaponObject::showFrame() {
    flags |= ObjectFlag::SeeThrough;
    if (flic == nullptr || flic->frameCount <= 0) {
        return;
    }
    const FlicFrameView frame = FrameInfo(*flic, frameIndex, directionTowardsViewer());
    if (frame.image != nullptr) {
        currentImageField = frame.image;
    }
    drawOffsetX = frame.offsetX;
    drawOffsetY = frame.offsetY;
    services.scheduler.setCurrentPeriod(periodOf(frame.delay));
}

// The projectile code is the digit of the slot: slot 2 fires the level's projectile with code '2',
// aimed at monsters.
void WeaponObject::shoot() {
    if (PlayerObject* player = services.player) {
        player->fire(static_cast<uint8_t>('0' + weaponSlot), ObjectKind::Monster);
    }
}

void WeaponObject::drawOverlay(bool lookOnly) {
    const Camera* camera = services.camera;
    ScreenCanvas* canvas = services.canvas;
    if (camera == nullptr || canvas == nullptr) {
        return;
    }
    const int32_t size = camera->viewSize;
    const ViewRect& r = camera->viewRect;

    if (Image* picture = currentImageField) {
        // Half the picture's scaled size, grown with the camera's view size in steps of 1/32.
        const int32_t w = (static_cast<int32_t>(picture->width * canvas->ScaleX * 0.5) * size) >> 5;
        const int32_t h = (static_cast<int32_t>(picture->height * canvas->ScaleY * 0.5) * size) >> 5;
        // Held right of the centre, rising from the bottom edge by the raise counter.
        const int32_t left = ((r.xmin + r.xmax) >> 2) + ((r.xmin + r.xmax - w) >> 1) + drawOffsetX;
        const int32_t shift = std::clamp<int32_t>(raiseCounter, 0, 15);
        // The shift is the raise counter: 0 shows the whole picture above the bottom edge, 1 about
        // half of it and 2 a quarter, so the picture climbs while raising and sinks while
        // lowering.
        const int32_t top = r.ymax + drawOffsetY - ((h - 2) >> shift);
        canvas->DrawImage(left, top, picture, w, h);
    }

    const World* world = services.world;
    GameObject* mark = world != nullptr ? world->object(kAimingMarkCode) : nullptr;
    if (mark == nullptr || mark->currentImageField == nullptr) {
        return;
    }
    // lookOnly draws the mark's picture as seen from its own position rather than its current
    // image; the mark is centred in the view at full scale.
    Image* picture = lookOnly ? mark->shownImage(mark->placement.x, mark->placement.z) : mark->currentImage();
    const int32_t w = (static_cast<int32_t>(picture->width * canvas->ScaleX) * size) >> 5;
    const int32_t h = (static_cast<int32_t>(picture->height * canvas->ScaleY) * size) >> 5;
    canvas->DrawImage((r.xmin + r.xmax - w) >> 1, (r.ymin + r.ymax - h) >> 1, picture, w, h);
}

}  // namespace ch
