// The player: the command handler, the player tick, the attributes that items change, dying and starting
// again, the teleport, the carry-over between levels and the weapons in hand.
#include "objects/player.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/command_word.h"
#include "base/messages.h"
#include "objects/door.h"
#include "objects/hazard_floor.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/trigger.h"
#include "objects/weapon.h"
#include "sound/sound_clip.h"
#include "world/definition_line.h"
#include "world/game_state.h"
#include "world/services.h"
#include "world/world.h"

namespace ch {

namespace {

// The player's tick runs once per pass; tick handles the teleport sink and rise, picks up things
// and hazards, runs floor triggers and moves by command.
constexpr uint32_t kTickMs = kEveryPassMs;
// One step of height change per tick, used for sinking when dead and for both the sinking and
// rising of a teleport.
constexpr int16_t kSinkPerTick = 16;
constexpr int16_t kDyingPitchStep = 45;
constexpr int16_t kHitDamage = 2;
// Hazard amounts are per second and are given per tick after integer division, so a hazard of -48
// gives -2 each tick and any amount between -23 and 23 gives nothing.
constexpr int16_t kHazardTicksPerSecond = 24;
constexpr uint32_t kSwitchMs = kEveryPassMs;
constexpr int16_t kImportedHealth = 100;

// Only narrows the type; a value outside the int16 range is not clamped.
int16_t narrow(int32_t value) {
    return static_cast<int16_t>(value);
}

// Adds amount to value within 0..top; with a negative top the value ends at 0.
int16_t addClamped(int16_t value, int16_t amount, int16_t top) {
    // Summing in 32 bits keeps the int16 addition from overflowing before the clamp: 90 + 25 with
    // top 100 gives 100, and 5 + -8 gives 0.
    const int32_t sum = int32_t{value} + amount;
    return narrow(std::max<int32_t>(0, std::min<int32_t>(sum, top)));
}

void play(SoundClip* clip) {
    if (clip != nullptr) {
        clip->play();
    }
}

void stop(SoundClip* clip) {
    if (clip != nullptr) {
        clip->stop();
    }
}

}  // namespace

// The player registers itself as the level's player and schedules tick, so only one player object
// is meant to be live per level.
PlayerObject::PlayerObject(LevelServices& levelServices, ObjectDefinition& definition)
    : ActorObject(levelServices, definition) {
    isPlayer = 1;
    bobAmplitude = 20;
    aimCone = 30;
    weaponHeightOffset = -100;
    // Lives come from the game state at construction and are counted down here only, in
    // perTickStatus.
    livesLeft = static_cast<int16_t>(services.state.lives);
    services.player = this;
    addAction(&PlayerObject::tick, kTickMs);
}

PlayerObject::~PlayerObject() {
    // Cleared only if still pointing here, so a newer player that has registered since is left in
    // place.
    if (services.player == this) {
        services.player = nullptr;
    }
}

// The tail is read in a fixed order: the attributes up to and including Keys, then the two sound
// names, then the attributes from slot 12 on. The stream must be laid out the same way.
void PlayerObject::readTail(std::istream& tail) {
    ActorObject::readTail(tail);
    for (int16_t slot = 0; slot <= Attribute::Keys; ++slot) {
        attributes[static_cast<size_t>(slot)] = readInt16(tail);
    }
    firstSoundName = readName(tail);
    hurtSoundName = readName(tail);
    firstSound = services.requestSound(firstSoundName);
    hurtSound = services.requestSound(hurtSoundName);
    for (size_t slot = 12; slot < Attribute::kSlots; ++slot) {
        attributes[slot] = readInt16(tail);
    }
    // The panel starts with the loaded health and with slot 0's rounds.
    if (StatusPanelPort* panel = services.panel) {
        panel->setHealth(attributes[Attribute::Health]);
        panel->setAmmo(ammo[0]);
    }
}

// ---- The player ----

void PlayerObject::show(void (StatusPanelPort::*setter)(int16_t), int16_t value) const {
    if (StatusPanelPort* panel = services.panel) {
        (panel->*setter)(value);
    }
}

int16_t PlayerObject::headingOfHit(const GameObject& actor) const {
    const Placement& from = actor.placement;
    // A shot came from where it flies from; a blow from the one who struck it. Only shown, never played
    // with, so floating point is fine here.
    if (dynamic_cast<const ProjectileObject*>(&actor) != nullptr) {
        // A shot heading 30 degrees came from 210.
        return static_cast<int16_t>((from.heading + 180) % 360);
    }
    const double dx = static_cast<double>(from.x) - placement.x;
    const double dz = static_cast<double>(from.z) - placement.z;
    const double degrees = std::atan2(-dx, dz) * 180.0 / 3.14159265358979323846;
    // The double modulo folds negative angles into 0..359, so -90 becomes 270.
    return static_cast<int16_t>((static_cast<int>(std::lround(degrees)) % 360 + 360) % 360);
}

WeaponObject* PlayerObject::weaponIn(int32_t slot) const {
    // Out-of-range slots, such as -1, give null, so callers may pass any slot unchecked.
    return slot >= 0 && slot < kWeaponSlots ? weapons[static_cast<size_t>(slot)] : nullptr;
}

// The word is taken in and changed: bits handled here are cleared, and the early returns clear it
// all. Anything left is merged into commandWord for the player's own movement.
void PlayerObject::act(uint32_t& word, GameObject* actor) {
    if (services.state.exitReached != 0) {
        word = 0;
        return;
    }
    if (dyingState == DyingState::Dying) {
        // Use is the only command a dying player obeys; Continue is picked up by perTickStatus,
        // which then takes a life or ends the game.
        if ((word & Command::Use) != 0) {
            dyingState = DyingState::Continue;
        }
        word = 0;
        return;
    }
    if (teleportState != TeleportState::None) {
        word = 0;
        return;
    }

    probeAhead(word);

    if ((word & Command::Fire) != 0) {
        word &= ~Command::Fire;
        WeaponObject* weapon = weaponIn(currentWeaponSlot);
        // A shot needs a carried weapon, a nonzero count in the current slot and a trigger that
        // accepts. The sound is stopped first so it restarts from the top on each shot.
        if (weapon != nullptr && ammo[static_cast<size_t>(currentWeaponSlot)] != 0 && weapon->trigger()) {
            stop(weapon->sound.get());
            play(weapon->sound.get());
        }
    }

    if ((word & Command::Hit) != 0) {
        word &= ~Command::Hit;
        // Hits on a dead player are ignored. A shot does its own damage and any other hit does
        // kHitDamage.
        if (attributes[Attribute::Health] != 0) {
            play(hurtSound.get());
            int16_t damage = kHitDamage;
            if (const auto* shot = dynamic_cast<const ProjectileObject*>(actor)) {
                damage = shot->damage;
            }
            give(Attribute::Health, narrow(-damage));
            if (actor != nullptr) {
                show(&StatusPanelPort::hitFrom, headingOfHit(*actor));
            }
        }
    }

    commandWord |= word;
}

void PlayerObject::probeAhead(uint32_t& word) {
    World* world = services.world;
    if (world == nullptr) {
        return;
    }
    // The thing ahead gets the use bit on every tick, pressed or not, so doors open as the player walks
    // up to them. It never sees a shot that hit the player: a wall ahead would stop it and spare him.
    const uint32_t hit = word & Command::Hit;
    // The thing ahead may clear bits of probeWord; whatever it clears stays cleared when the word
    // is rebuilt.
    uint32_t probeWord = (word & ~Command::Hit) | Command::Use;
    Placement probe = placement;
    // The probe looks one cell side away from the player's placement.
    probe.step = -int32_t{world->cellSide};
    if (GameObject* ahead = world->stepAndLook(probe, Layer::Thing, false)) {
        ahead->act(probeWord, this);
    }
    // Use is dropped even when pressed, so it never reaches commandWord from here, and Hit is put
    // back as it came in.
    word = (probeWord & ~Command::Use) | hit;
}

// Returns 1 when the gift is taken and 0 when it is refused, which leaves a pick-up in place.
// Adding to a full health or counter is refused, but losses are always taken.
int16_t PlayerObject::give(int16_t a, int16_t amount) {
    auto& health = attributes[Attribute::Health];
    auto& maxHealth = attributes[Attribute::MaxHealth];
    auto& counter = attributes[Attribute::SecondCounter];
    auto& counterMax = attributes[Attribute::SecondMax];
    auto& keys = attributes[Attribute::Keys];

    switch (a) {
        case Attribute::Health:
            if (amount > 0 && health == maxHealth) {
                return 0;
            }
            health = addClamped(health, amount, maxHealth);
            if (amount < 0) {
                // The flag stays set until takeHurtFlag reads it.
                hurtFlag = 1;
            }
            show(&StatusPanelPort::setHealth, health);
            return 1;
        case Attribute::SecondCounter:
            if (amount > 0 && counter == counterMax) {
                return 0;
            }
            counter = addClamped(counter, amount, counterMax);
            show(&StatusPanelPort::setAmmo, counter);
            return 1;
        case Attribute::MaxHealth:
            // MaxHealth is set, not added, and it refills health to the new maximum.
            maxHealth = amount;
            health = amount;
            show(&StatusPanelPort::setHealth, health);
            show(&StatusPanelPort::setMaxHealth, maxHealth);
            return 1;
        case Attribute::SecondMax:
            // SecondMax is added to, and the counter is refilled to the new maximum.
            counterMax = narrow(counterMax + amount);
            counter = counterMax;
            show(&StatusPanelPort::setAmmo, counter);
            show(&StatusPanelPort::setMaxAmmo, counterMax);
            return 1;
        case Attribute::Keys:
            // Keys are bits, so a key already held changes nothing but still counts as taken.
            keys = narrow(keys | amount);
            show(&StatusPanelPort::setKeys, keys);
            return 1;
        case Give::Score:
            score = narrow(score + amount);
            show(&StatusPanelPort::setFirstCounter, score);
            return 1;
        case Give::ShiftX:
        case Give::ShiftXToo:
            moveToPoint(placement.x + amount, placement.z);
            return 1;
        case Give::ShiftZ:
            moveToPoint(placement.x, placement.z + amount);
            return 1;
        case Give::LevelExit:
            // The exit ends the level through act and perTickStatus; the 0 return keeps the exit
            // item from being removed by the normal accepted path.
            services.state.exitReached = 1;
            return 0;
        default:
            break;
    }

    // Gaining a weapon is refused only when its maximum is known and full. The maximum is then
    // taken from the level's weapon; a negative amount gives 0. Its amount goes on as ammunition,
    // and the result of that gift is ignored.
    if (a >= Give::GainWeapon && a < Give::GainWeapon + kWeaponSlots) {
        const auto i = static_cast<size_t>(a - Give::GainWeapon);
        if (maxAmmo[i] > 0 && ammo[i] == maxAmmo[i]) {
            return 0;
        }
        if (const WeaponObject* weapon = services.weapons[i]) {
            maxAmmo[i] = std::max<int16_t>(weapon->amount, 0);
        }
        give(narrow(Give::Ammunition + a - Give::GainWeapon), amount);
        return 1;
    }
    if (a >= Give::Ammunition && a < Give::Ammunition + kWeaponSlots) {
        const auto i = static_cast<size_t>(a - Give::Ammunition);
        // When the maximum is still 0, as for a weapon never gained, any positive ammunition is
        // refused.
        if (amount > 0 && ammo[i] == maxAmmo[i]) {
            return 0;
        }
        ammo[i] = addClamped(ammo[i], amount, maxAmmo[i]);
        ammunitionChanged(static_cast<int32_t>(i));
        return 1;
    }
    // Attributes that nothing here handles change nothing and count as taken.
    return 1;
}

// This is called after every change to a slot's rounds, including the round spent by each shot. A
// weapon not yet in hand is put there once it has rounds, or once runDry left a weapon pending. A
// slot with rounds is selected, which select ignores when it is already current. An empty slot
// looks for another weapon.
void PlayerObject::ammunitionChanged(int32_t i) {
    const auto slot = static_cast<size_t>(i);
    if ((weapons[slot] == nullptr && ammo[slot] > 0) || weaponPending == 1) {
        weapons[slot] = services.weapons[slot];
        weaponPending = 0;
        select(narrow(i));
    } else if (ammo[slot] > 0) {
        select(narrow(i));
    } else {
        runDry();
    }
    if (i == currentWeaponSlot) {
        show(&StatusPanelPort::setAmmo, ammo[slot]);
    }
}

// This is called each tick by the game loop. The exit wins over everything, and a player with
// health is simply playing.
PlayerStatus PlayerObject::perTickStatus() {
    GameState& game = services.state;
    if (game.exitReached != 0) {
        return PlayerStatus::ExitReached;
    }
    if (attributes[Attribute::Health] != 0) {
        return PlayerStatus::Playing;
    }

    // These steps run only on the first tick at zero health: the sound starts, and the floor
    // height and the height to restore are fixed.
    if (dyingState == DyingState::Alive) {
        play(hurtSound.get());
        dyingState = DyingState::Dying;
        teleportTargetHeight = narrow(height / 4);
        savedHeight = height;
    }
    // With height 400 the floor is 100; 18 ticks bring it to 112 and the 19th drops it to 96,
    // which is raised to 100 and stops the sound. The view keeps pitching up on every tick while
    // dead.
    height = narrow(height - kSinkPerTick);
    if (height < teleportTargetHeight) {
        height = teleportTargetHeight;
        stop(hurtSound.get());
    }
    game.pitchUp(kDyingPitchStep);
    // Lying there until the use bit arrives through act.
    if (dyingState == DyingState::Dying) {
        return PlayerStatus::Playing;
    }

    // From here on, the use bit has been seen, and the player loses a life.
    height = narrow(savedHeight);
    livesLeft = narrow(livesLeft - 1);
    if (livesLeft <= 0) {
        livesLeft = 0;
        // At zero lives the state stays Continue and the player stays where he fell.
        return PlayerStatus::NoLivesLeft;
    }

    dyingState = DyingState::Alive;
    if (World* world = services.world) {
        // The player leaves his cell before the world moves him back to the start and takes the
        // new cell after, so the world's cell record follows him.
        vacateCell();
        world->restoreStart();
        occupyCell();
    }
    attributes[Attribute::Health] = attributes[Attribute::MaxHealth];
    show(&StatusPanelPort::setHealth, attributes[Attribute::Health]);
    return PlayerStatus::Restarted;
}

// Reading the flag clears it, so each hurt is reported once.
uint8_t PlayerObject::takeHurtFlag() {
    const uint8_t flag = hurtFlag;
    hurtFlag = 0;
    return flag;
}

// An unknown code or a missing world leaves the player where he is. Otherwise he is moved onto the
// object with that code, with y lowered by his own height, and his cell is vacated before the move
// and occupied after it.
void PlayerObject::teleportToCode(uint8_t c) {
    World* world = services.world;
    const GameObject* target = world != nullptr ? world->object(c) : nullptr;
    if (target == nullptr) {
        return;
    }
    vacateCell();
    placement.x = target->placement.x;
    placement.z = target->placement.z;
    placement.y = target->placement.y - height;
    occupyCell();
}

// Rounds are written only for carried slots; the rest of the record keeps whatever it held.
void PlayerObject::exportCarryOver(CarryOver& record) const {
    record.health = attributes[Attribute::Health];
    record.maxHealth = attributes[Attribute::MaxHealth];
    for (size_t i = 0; i < kWeaponSlots; ++i) {
        record.carried[i] = weapons[i] != nullptr ? 1 : 0;
        if (weapons[i] != nullptr) {
            record.maxAmmo[i] = maxAmmo[i];
            record.ammo[i] = ammo[i];
        }
    }
    record.currentSlot = currentWeaponSlot;
}

void PlayerObject::importCarryOver(const CarryOver& record) {
    // Every level starts in good health, whatever the last one left.
    attributes[Attribute::Health] = kImportedHealth;
    show(&StatusPanelPort::setHealth, kImportedHealth);
    // The maximum comes from the record even though health is fixed at kImportedHealth, so the two
    // may differ.
    attributes[Attribute::MaxHealth] = narrow(record.maxHealth);
    for (size_t i = 0; i < kWeaponSlots; ++i) {
        // Only carried slots are overwritten, and the hand holds the level's own weapon objects.
        if (record.carried[i] != 0) {
            weapons[i] = services.weapons[i];
            maxAmmo[i] = narrow(record.maxAmmo[i]);
            ammo[i] = narrow(record.ammo[i]);
        }
    }
    // select may refuse the slot, for example when it has no rounds; the panel then shows the slot
    // that is in hand.
    select(narrow(record.currentSlot));
    if (currentWeaponSlot >= 0 && currentWeaponSlot < kWeaponSlots) {
        show(&StatusPanelPort::setAmmo, ammo[static_cast<size_t>(currentWeaponSlot)]);
    }
}

// A teleport from height 400 sinks to 100, after which the target becomes 400; rising from 100
// passes it at 416, and the exact saved height is put back.
void PlayerObject::tick() {
    if (teleportState == TeleportState::Rising) {
        height = narrow(height + kSinkPerTick);
        if (height > teleportTargetHeight) {
            height = narrow(savedHeight);
            teleportState = TeleportState::None;
        }
    } else if (teleportState == TeleportState::Sinking) {
        height = narrow(height - kSinkPerTick);
        if (height < teleportTargetHeight) {
            height = teleportTargetHeight;
            // The new target, four times the floor, is what the rise must pass.
            teleportTargetHeight = narrow(teleportTargetHeight * 4);
            teleportState = TeleportState::Sunk;
        }
    }

    World* world = services.world;
    if (world == nullptr) {
        return;
    }
    const int32_t index = world->cellIndexAt(placement.x, placement.z);
    takeThings(index);
    standOnFloor(index);
    GameObject* q = world->objectAt(Layer::Floor, index);
    triggersAndTeleports(q);
    // The floor object is remembered after the trigger check, because that check compares it with
    // the one from the previous tick.
    lastFloorObject = q;
    moveByCommand();
}

void PlayerObject::takeThings(int32_t index) {
    World& world = *services.world;
    GameObject* thing = world.objectAt(Layer::Thing, index);
    // A weapon is added and given even if its pickUp leaves it on the floor.
    if (auto* weapon = dynamic_cast<WeaponObject*>(thing)) {
        if (weapon->pickUp() != 0) {
            world.clearThing(index);
        }
        addWeapon(*weapon);
        show(&StatusPanelPort::setSecondCounter, weapon->weaponSlot);
        give(weapon->attribute, weapon->amount);
    } else if (auto* item = dynamic_cast<ItemObject*>(thing)) {
        // Reaching the way on is never "accepted" (its give ends the level and returns 0), yet its message
        // shows and its sound plays; its pickUp leaves it in place.
        const bool accepted = give(item->attribute, item->amount) != 0;
        if ((accepted || item->attribute == Give::LevelExit) && item->pickUp() != 0) {
            world.clearThing(index);
        }
    }
}

void PlayerObject::standOnFloor(int32_t index) {
    World& world = *services.world;
    auto* hazard = dynamic_cast<HazardFloorObject*>(world.objectAt(Layer::Floor, index));
    if (hazard == nullptr) {
        return;
    }
    // Only feet below the hazard's floor are in it, which happens when the player wades.
    if (hazard->height > -placement.y - height) {
        // Feet are at -y - height; the hazard acts only when its height is above them.
        give(hazard->attribute, narrow(hazard->amountPerSecond / kHazardTicksPerSecond));
    }
    // activate runs whether or not the feet are in the hazard, and the floor object goes once it
    // returns nonzero.
    if (hazard->activate() != 0) {
        world.clearFloor(index);
    }
}

// The branches are tried in order. An instant teleport fires at once. A sunk player is raised and
// the stored teleporter fires. Staying on the same floor object, or a non-trigger, only records
// its code. A trigger with the current code is skipped. Values from SpawnOnly up fire at once. Any
// other trigger starts the sink, and it fires once the player is sunk.
void PlayerObject::triggersAndTeleports(GameObject* q) {
    auto* trigger = dynamic_cast<TriggerObject*>(q);
    if (trigger != nullptr && trigger->value == TriggerValue::TeleportAtOnce) {
        trigger->activate();
    } else if (teleportState == TeleportState::Sunk) {
        teleportState = TeleportState::Rising;
        if (auto* teleporter = dynamic_cast<TriggerObject*>(teleportTrigger)) {
            teleporter->activate();
        }
    } else if (trigger == nullptr || q == lastFloorObject) {
        if (q != nullptr) {
            // Stepping on any floor object with another code resets the code, so a trigger reached
            // by teleport works again after the player has stepped off and back onto it.
            currentTriggerCode = q->code;
        }
    } else if (trigger->code == currentTriggerCode) {
        // Arrived on it by teleport: it works again once the player has left it and come back.
    } else if (trigger->value >= TriggerValue::SpawnOnly) {
        trigger->activate();
    } else {
        currentTriggerCode = trigger->code;
        teleportState = TeleportState::Sinking;
        teleportTargetHeight = narrow(height / 4);
        savedHeight = height;
        teleportTrigger = trigger;
    }
}

// ---- Weapons in hand ----

void PlayerObject::select(int16_t slot) {
    WeaponObject* weapon = weaponIn(slot);
    WeaponObject* current = weaponIn(currentWeaponSlot);
    // A slot already named next is ignored only while the switch to it is under way: walking over a weapon
    // names it next without switching when it is carried already or the weapon in hand is busy, and its
    // key must still bring it up then.
    const bool switchingToIt =
        slot == nextWeaponSlot && current != nullptr && current->weaponState == WeaponState::Lowering;
    if (isDead() || weapon == nullptr || weapon == current || ammo[static_cast<size_t>(slot)] == 0 ||
        switchingToIt) {
        return;
    }
    // While the hand is lowering, only the next slot changes; the switch already under way raises
    // the new weapon.
    nextWeaponSlot = slot;
    if (current != nullptr && current->weaponState != WeaponState::Lowering) {
        current->lower();
        startSwitch();
    }
    if (current == nullptr) {
        // With nothing in hand there is nothing to lower, so the weapon comes up at once.
        currentWeaponSlot = slot;
        weapon->raise();
    }
}

void PlayerObject::addWeapon(WeaponObject& weapon) {
    const int16_t slot = weapon.weaponSlot;
    if (slot < 0 || slot >= kWeaponSlots) {
        return;
    }
    // The slot is named next even when it is carried already, so select can still bring it up.
    nextWeaponSlot = slot;
    if (weapons[static_cast<size_t>(slot)] != nullptr) {
        return;
    }
    weapons[static_cast<size_t>(slot)] = &weapon;
    WeaponObject* current = weaponIn(currentWeaponSlot);
    if (current == nullptr) {
        currentWeaponSlot = slot;
        weapon.raise();
    } else if (current->weaponState == WeaponState::Ready) {
        current->lower();
        startSwitch();
    }
}

void PlayerObject::runDry() {
    // The search runs from the highest slot down and never picks slot 0.
    for (int16_t slot = kWeaponSlots - 1; slot >= 1; --slot) {
        if (ammo[static_cast<size_t>(slot)] > 0) {
            select(slot);
            show(&StatusPanelPort::setAmmo, ammo[static_cast<size_t>(slot)]);
            return;
        }
    }
    if (WeaponObject* current = weaponIn(currentWeaponSlot)) {
        current->lower();
    }
    // With no rounds anywhere, the hand goes down to slot 0, and weaponPending lets the next
    // ammunition gain put a weapon back in hand at once.
    startSwitch();
    nextWeaponSlot = 0;
    weaponPending = 1;
}

int16_t PlayerObject::fire(uint8_t projectileCode, ObjectKind target) {
    // A swing begun before the fatal hit ends without a shot.
    if (isDead()) {
        return 0;
    }
    const int16_t damage = ActorObject::fire(projectileCode, target);
    // The round is spent whether or not a shot could be launched.
    give(narrow(Give::Ammunition + currentWeaponSlot), -1);
    return damage;
}

void PlayerObject::startSwitch() {
    // The flag keeps a second switchAction from being scheduled while one is queued.
    if (!switching_) {
        switching_ = true;
        addAction(&PlayerObject::switchAction, kSwitchMs);
    }
}

// This runs every kSwitchMs until the weapon in hand is Hidden, returning without ending the
// action until then. It then takes the next slot, raises it and ends the action. A hand that has
// no weapon ends the action at once.
void PlayerObject::switchAction() {
    WeaponObject* current = weaponIn(currentWeaponSlot);
    if (current == nullptr) {
        switching_ = false;
        endCurrentAction();
        return;
    }
    if (current->weaponState != WeaponState::Hidden) {
        return;
    }
    currentWeaponSlot = nextWeaponSlot;
    // Slot 0 stands for no weapon and is never raised.
    if (currentWeaponSlot != 0) {
        if (WeaponObject* next = weaponIn(currentWeaponSlot)) {
            next->raise();
        }
        if (currentWeaponSlot > 0 && currentWeaponSlot < kWeaponSlots) {
            const auto slot = static_cast<size_t>(currentWeaponSlot);
            show(&StatusPanelPort::setAmmo, ammo[slot]);
            // The weapon coming up is named with its rounds, for the slots the message table names.
            const uint32_t name = Msg::FirstWeaponName + static_cast<uint32_t>(currentWeaponSlot) - 1;
            if (name <= Msg::LastWeaponName && services.panel != nullptr) {
                services.panel->setMessage(formatMessage(messageText(name), {ammo[slot], maxAmmo[slot]}));
            }
        }
    }
    switching_ = false;
    endCurrentAction();
}

}  // namespace ch
