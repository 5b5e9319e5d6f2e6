#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "objects/item.h"

namespace ch {

namespace WeaponState {
constexpr int16_t Hidden = 0;
constexpr int16_t Ready = 1;
constexpr int16_t Raising = 2;
constexpr int16_t Lowering = 3;
constexpr int16_t Firing = 4;
}  // namespace WeaponState

// A weapon the player can carry (kind 10): its flic is the weapon in the player's hands, its sound the
// firing sound, and it launches the projectile whose code is '0' plus its slot.
class WeaponObject : public ItemObject {
  public:
    static constexpr int16_t kSlots = 10;

    using ItemObject::ItemObject;
    ~WeaponObject() override;

    // Tail: weapon slot (int16, 0..9), fire frame (int16), then the item tail. The weapon then enters
    // itself in the weapon table at its slot.
    void readTail(std::istream& tail) override;
    // A weapon slot outside 0..9.
    std::string tailFault() const override;
    // The weapon in hand and the aiming mark, drawn over the view on drawing ticks.
    void drawOverlay(bool lookOnly = false) override;

    void raise();
    void lower();
    // Starts firing when ready; false otherwise.
    bool trigger();

    int16_t weaponSlot = 0;
    int16_t fireFrame = 0;  // frame of the flic at which the projectile leaves
    int16_t weaponState = WeaponState::Hidden;
    int16_t raiseCounter = 0;
    int16_t drawOffsetX = 0;
    int16_t drawOffsetY = 0;

  private:
    // Raising, lowering and firing, one step per run.
    void animationAction();
    void startAnimation();
    void stopAnimation();
    // Shows the current frame of the flic with its offsets and keeps it for the frame's delay.
    void showFrame();
    // Launches the shot through the player, who spends the round.
    void shoot();

    bool animating_ = false;  // the animation action is running
};

}  // namespace ch
