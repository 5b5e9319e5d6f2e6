/*
 * A cell floor that, unless its attribute is the level exit, runs a flow action every 33 ms,
 * moving its floor picture and its second side one of 30 scroll steps each run; an exit instead
 * restarts its sound each time it is activated. readTail must run first, since the attribute it
 * reads decides whether the flow action is scheduled and whether the second side gets the flowing
 * flags.
 */
#include "objects/hazard_floor.h"

#include "objects/actor.h"
#include "pixels/image.h"
#include "sound/sound_clip.h"
#include "world/definition_line.h"

namespace ch {

namespace {

constexpr uint32_t kFlowMs = 33;
constexpr int16_t kFlowSteps = 30;
constexpr uint16_t kFlowingSideFlags = 0x400;

}  // namespace

HazardFloorObject::HazardFloorObject(LevelServices& levelServices, ObjectDefinition& definition)
    : CellObject(levelServices, definition) {
    // Starting at 30 means the first flow run makes this 31, which is not below 30 and wraps to 0.
    frameIndex = 30;
    frameDelay = 0;
}

void HazardFloorObject::readTail(std::istream& tail) {
    CellObject::readTail(tail);
    attribute = readInt16(tail);
    amountPerSecond = readInt16(tail);
    if (attribute != Give::LevelExit) {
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
    if (attribute == Give::LevelExit && sound != nullptr) {
        sound->stop();
        sound->play();
    }
    return 0;
}

}  // namespace ch
