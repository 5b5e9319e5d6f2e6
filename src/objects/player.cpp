// Placeholder definitions; the player's behaviour is being written.
#include "objects/actors.h"
#include "objects/items.h"

namespace ch {

int16_t ActorObject::fire(uint8_t, int16_t) { return 0; }
bool ActorObject::moveByCommand() { return false; }
void PlayerObject::act(uint32_t&, GameObject*) {}
int16_t PlayerObject::give(int16_t, int16_t) { return 1; }
int32_t PlayerObject::perTickStatus() { return 0; }
uint8_t PlayerObject::takeHurtFlag() { return 0; }
void PlayerObject::teleportToCode(uint8_t) {}
void PlayerObject::exportCarryOver(CarryOver&) const {}
void PlayerObject::importCarryOver(const CarryOver&) {}
void PlayerObject::select(int16_t) {}
void PlayerObject::addWeapon(WeaponObject&) {}
void PlayerObject::runDry() {}
int16_t PlayerObject::fire(uint8_t, int16_t) { return 0; }
void PlayerObject::tick() {}
void PlayerObject::switchAction() {}
int32_t ItemObject::pickUp() { return 1; }
void WeaponObject::drawOverlay() {}
void WeaponObject::raise() {}
void WeaponObject::lower() {}
bool WeaponObject::trigger() { return false; }
void WeaponObject::animationAction() {}
int32_t HazardFloorObject::activate() { return 0; }
void TriggerObject::activate() {}

}  // namespace ch
