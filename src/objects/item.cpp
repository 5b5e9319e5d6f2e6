/*
 * Reads an item's tail and reacts to being taken and to a shot. pickUp shows the message, starts
 * the sound unless it is already playing, and returns 0 only for an exit. act handles a hit bit
 * from an actor: an item with attribute 0 and a negative amount, low enough above the floor that
 * stepAndLook finds from the actor's placement, takes the hit and has its cell cleared.
 */
#include "objects/item.h"

#include "base/command_word.h"
#include "objects/actor.h"
#include "sound/sound_clip.h"
#include "world/definition_line.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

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
    return attribute == Give::LevelExit ? 0 : 1;
}

void ItemObject::act(uint32_t& word, GameObject* actor) {
    if ((word & Command::Hit) == 0 || actor == nullptr || services.world == nullptr) {
        return;
    }
    World& world = *services.world;
    Placement ahead = actor->placement;
    const GameObject* floor = world.stepAndLook(ahead, Layer::Floor, true);
    const int32_t f = floor != nullptr ? floor->height : 0;
    const int32_t visual = visualHeight();
    // A picture 150 high gives a threshold of 100, one 300 high gives 150.
    const int32_t threshold = visual < 200 ? 100 : visual / 2;
    if (-ahead.y - f < threshold && attribute == 0 && amount < 0) {
        placement = actor->placement;
        word &= ~Command::Hit;
        world.clearThing(world.cellIndexAt(placement.x, placement.z));
    }
}

}  // namespace ch
