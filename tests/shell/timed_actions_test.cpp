/*
 * Tests the timed action scheduler, which runs actions registered by objects derived from
 * TimedActionList. An object adds member functions with a period in milliseconds; each
 * runTimedActions pass walks the ring of lists that have actions, starting at the current list,
 * and runs every action whose countdown is due. Probe records the pass number per action and
 * journals names across all probes, so a test can check both timing and visiting order. The cases
 * cover turning periods into ticks, capacity, ending actions, lists destroyed or joining during a
 * pass, changing a period, and clearing everything.
 */
#include "base/timed_actions.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using ch::TimedActionScheduler;

// A game object with four actions; each records the pass it ran in (per action, and in a journal shared by
// all probes, as "<name><action>") and then runs an optional hook.
class Probe : public ch::TimedActionList {
  public:
    // pass is held by reference, so act records the World's counter as it stands when the action
    // runs.
    Probe(TimedActionScheduler& scheduler, int32_t capacity, const int& pass,
          std::vector<std::string>& journal, std::string name)
        : TimedActionList(scheduler, capacity), pass_(pass), journal_(journal), name_(std::move(name)) {}

    // Each K gives a distinct member function to register as an action. The hook runs after the
    // run is recorded, so a hook that ends or destroys something still leaves that run in runs and
    // the journal.
    template <size_t K>
    void act() {
        runs[K].push_back(pass_);
        journal_.push_back(name_ + std::to_string(K));
        if (hooks[K]) {
            hooks[K](*this);
        }
    }

    std::array<std::vector<int>, 4> runs;
    std::array<std::function<void(Probe&)>, 4> hooks;

  private:
    const int& pass_;
    std::vector<std::string>& journal_;
    std::string name_;
};

// The scheduler plus a pass counter; probes are created after it and so are destroyed before it.
struct World {
    TimedActionScheduler scheduler;
    int pass = 0;
    std::vector<std::string> journal;

    std::unique_ptr<Probe> probe(std::string name, int32_t capacity = 8) {
        return std::make_unique<Probe>(scheduler, capacity, pass, journal, std::move(name));
    }
    // Runs n passes; returns the journal of the last one.
    std::vector<std::string> run(int n = 1) {
        for (int i = 0; i < n; ++i) {
            journal.clear();
            ++pass;
            scheduler.runTimedActions();
        }
        return journal;
    }
};

// Passes n, 2n, ... up to lastPass: when an action with countdown n - 1 is added before pass 1, it
// runs on exactly these passes.
std::vector<int> everyNth(int n, int lastPass) {
    std::vector<int> passes;
    for (int p = n; p <= lastPass; p += n) {
        passes.push_back(p);
    }
    return passes;
}

using Journal = std::vector<std::string>;

// The cases fit ticks = ms * 24 / 1000, rounded down: 41 gives 984 / 1000 = 0, 42 gives 1008 /
// 1000 = 1, 1042 gives 25008 / 1000 = 25. The countdown runs from ticks down to 0 and the action
// runs at 0, so it runs once every ticks + 1 passes; with 0 ticks it runs on every pass.
TEST(TimedActionsTest, PeriodsBecomeTicksAndAnActionRunsEveryTicksPlusOnePasses) {
    struct Case {
        uint32_t ms;
        int32_t ticks;
    };
    const Case cases[] = {{0, 0}, {41, 0}, {42, 1}, {83, 1}, {84, 2}, {999, 23}, {1000, 24}, {1042, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        World world;
        auto probe = world.probe("p");
        probe->addAction(&Probe::act<0>, c.ms);
        EXPECT_EQ(probe->countdown(0), c.ticks);
        EXPECT_EQ(probe->reload(0), c.ticks);
        world.run(100);
        EXPECT_EQ(probe->runs[0], everyNth(c.ticks + 1, 100));
    }
}

// 4294967295 * 24 needs more than 32 bits; the product is 103079215080, and dividing by 1000 gives
// the expected reload of 103079215.
TEST(TimedActionsTest, LongPeriodsDoNotWrapAround) {
    World world;
    auto probe = world.probe("p");
    probe->addAction(&Probe::act<0>, 4'294'967'295u);
    EXPECT_EQ(probe->reload(0), 103'079'215);
}

// 1000 ms gives 24 ticks, so an action added after pass 7 first runs 25 passes later, on pass 32,
// and again on 57.
TEST(TimedActionsTest, ActionAddedLaterCountsFromWhenItWasAdded) {
    World world;
    auto probe = world.probe("p");
    probe->addAction(&Probe::act<0>, 41);
    world.run(7);
    probe->addAction(&Probe::act<1>, 1000);
    world.run(60);
    EXPECT_EQ(probe->runs[1], (std::vector<int>{7 + 25, 7 + 50}));
}

// A list takes at most capacity - 1 actions, so capacity 0 or 1 takes none, and with no actions
// the list never joins the ring.
TEST(TimedActionsTest, FullListIgnoresFurtherActions) {
    struct Case {
        int32_t capacity;
        int32_t accepted;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{4, 3}}) {
        SCOPED_TRACE(c.capacity);
        World world;
        auto probe = world.probe("p", c.capacity);
        probe->addAction(&Probe::act<0>, 41);
        probe->addAction(&Probe::act<1>, 41);
        probe->addAction(&Probe::act<2>, 41);
        probe->addAction(&Probe::act<3>, 41);
        EXPECT_EQ(probe->capacity(), c.capacity);
        EXPECT_EQ(probe->count(), c.accepted);
        EXPECT_EQ(world.scheduler.totalActions(), c.accepted);
        EXPECT_EQ(world.scheduler.activeLists(), c.accepted > 0 ? 1 : 0);

        world.run();
        for (int32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(probe->runs[k].size(), k < c.accepted ? 1u : 0u) << "action " << k;
        }
    }
}

// endCurrentAction returns the count before removal, here 3. Entry 2 had already gone from 1 to 0
// in pass 1 when it moved up, so it runs on pass 2 and every second pass after that; the 24-tick
// action is not disturbed.
TEST(TimedActionsTest, EndedActionRunsItsLastCallAndLaterEntriesMoveUpKeepingTheirTiming) {
    World world;
    auto probe = world.probe("p");
    int32_t countSeenByEnd = -1;
    probe->hooks[1] = [&](Probe& self) { countSeenByEnd = self.endCurrentAction(); };
    probe->addAction(&Probe::act<0>, 1000);
    probe->addAction(&Probe::act<1>, 41);
    probe->addAction(&Probe::act<2>, 83);

    world.run();
    EXPECT_EQ(probe->runs[1], std::vector<int>{1});
    EXPECT_EQ(countSeenByEnd, 3);
    EXPECT_EQ(probe->count(), 2);
    EXPECT_EQ(world.scheduler.totalActions(), 2);
    EXPECT_EQ(world.scheduler.activeLists(), 1);
    // The 83 ms action moved from entry 2 to entry 1 with the countdown it had just reached.
    EXPECT_EQ(probe->countdown(0), 23);
    EXPECT_EQ(probe->countdown(1), 0);
    EXPECT_EQ(probe->reload(1), 1);

    world.run(49);
    EXPECT_EQ(probe->runs[0], (std::vector<int>{25, 50}));
    EXPECT_EQ(probe->runs[1], std::vector<int>{1});
    EXPECT_EQ(probe->runs[2], everyNth(2, 50));
}

// Ending on a list that is not running and has no actions returns 0 and leaves the running list
// alone.
TEST(TimedActionsTest, EndingActionsOnAListWithoutActionsEndsNothing) {
    World world;
    auto probe = world.probe("p");
    auto empty = world.probe("e");
    int32_t result = -1;
    probe->hooks[0] = [&](Probe&) { result = empty->endCurrentAction(); };
    probe->addAction(&Probe::act<0>, 41);

    world.run(2);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(probe->runs[0], (std::vector<int>{1, 2}));
    EXPECT_EQ(probe->count(), 1);
}

// Three lists with one action each; added in order a, b, c, so c is current and a pass visits c, a, b.
TEST(TimedActionsTest, ListWhoseLastActionEndsLeavesTheRingAndThePassStillVisitsTheOthers) {
    // The last list added is the current one and the pass then goes round in the order of adding:
    // c, a, b. Whichever list empties, it is left out from the next pass on, and the other two
    // keep their order.
    for (const char* ender : {"a", "b", "c"}) {
        SCOPED_TRACE(ender);
        World world;
        auto a = world.probe("a");
        auto b = world.probe("b");
        auto c = world.probe("c");
        for (Probe* p : {a.get(), b.get(), c.get()}) {
            p->addAction(&Probe::act<0>, 41);
        }
        Probe& ending = *(ender[0] == 'a' ? a : ender[0] == 'b' ? b : c);
        ending.hooks[0] = [](Probe& self) { self.endCurrentAction(); };

        EXPECT_EQ(world.run(), (Journal{"c0", "a0", "b0"}));
        EXPECT_EQ(world.scheduler.activeLists(), 2);
        EXPECT_EQ(world.scheduler.totalActions(), 2);
        EXPECT_EQ(ending.count(), 0);

        Journal expected;
        for (const char* name : {"c0", "a0", "b0"}) {
            if (name[0] != ender[0]) {
                expected.push_back(name);
            }
        }
        EXPECT_EQ(world.run(), expected);
        EXPECT_EQ(world.scheduler.activeLists(), 2);
    }
}

// Destroying a list between passes takes it and its actions out at once; when the current list c
// goes, the next pass starts from a.
TEST(TimedActionsTest, DestroyedObjectLeavesThePassAtOnce) {
    // c is the current list between passes, a is not.
    for (const char* gone : {"c", "a"}) {
        SCOPED_TRACE(gone);
        World world;
        auto a = world.probe("a");
        auto b = world.probe("b");
        auto c = world.probe("c");
        for (Probe* p : {a.get(), b.get(), c.get()}) {
            p->addAction(&Probe::act<0>, 41);
            p->addAction(&Probe::act<1>, 41);
        }
        EXPECT_EQ(world.run(), (Journal{"c0", "c1", "a0", "a1", "b0", "b1"}));

        (gone[0] == 'c' ? c : a).reset();
        EXPECT_EQ(world.scheduler.totalActions(), 4);
        EXPECT_EQ(world.scheduler.activeLists(), 2);
        EXPECT_EQ(world.run(),
                  gone[0] == 'c' ? (Journal{"a0", "a1", "b0", "b1"}) : (Journal{"c0", "c1", "b0", "b1"}));
        EXPECT_EQ(world.scheduler.totalActions(), 4);
    }
}

// The second destroyList changes no count, and neither does the destructor later. The list's
// capacity drops to 0, so the action added afterwards is refused.
TEST(TimedActionsTest, DestroyListTwiceCountsOnceAndTheListTakesNoMoreActions) {
    World world;
    auto keep = world.probe("k");
    auto probe = world.probe("p");
    keep->addAction(&Probe::act<0>, 41);
    probe->addAction(&Probe::act<0>, 41);
    probe->addAction(&Probe::act<1>, 41);

    probe->destroyList();
    probe->destroyList();
    EXPECT_EQ(world.scheduler.totalActions(), 1);
    EXPECT_EQ(world.scheduler.activeLists(), 1);
    EXPECT_EQ(probe->capacity(), 0);

    probe->addAction(&Probe::act<2>, 41);
    EXPECT_EQ(probe->count(), 0);
    EXPECT_EQ(world.run(), Journal{"k0"});
    probe.reset();
    EXPECT_EQ(world.scheduler.totalActions(), 1);
}

// An object that deletes itself from its own action, as a burnt-out effect would.
class SelfDeleting : public ch::TimedActionList {
  public:
    // owner_ is the unique_ptr that holds this object, so expire destroys the object while its own
    // action is running.
    SelfDeleting(TimedActionScheduler& scheduler, std::unique_ptr<SelfDeleting>& owner)
        : TimedActionList(scheduler, 4), owner_(owner) {}
    void expire() { owner_.reset(); }

  private:
    std::unique_ptr<SelfDeleting>& owner_;
};

// The effect is added first, then a and b, so b is current and the pass goes b, effect, a. The
// effect's other action never runs, and its count leaves the totals.
TEST(TimedActionsTest, ObjectDeletingItselfInItsActionLeavesAndThePassGoesOn) {
    World world;
    std::unique_ptr<SelfDeleting> effect;
    effect = std::make_unique<SelfDeleting>(world.scheduler, effect);
    effect->addAction(&SelfDeleting::expire, 41);
    effect->addAction(&SelfDeleting::expire, 1000);
    auto a = world.probe("a");
    a->addAction(&Probe::act<0>, 41);
    auto b = world.probe("b");
    b->addAction(&Probe::act<0>, 41);

    // The pass visits b, the effect, then a.

    EXPECT_EQ(world.run(), (Journal{"b0", "a0"}));
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(world.scheduler.totalActions(), 2);
    EXPECT_EQ(world.scheduler.activeLists(), 2);
    EXPECT_EQ(world.run(), (Journal{"b0", "a0"}));
}

// A list that joins during a pass goes right behind the list being run: b lands after a, then d
// lands after a, ahead of b. a's second action, added from its first, runs in the same pass.
TEST(TimedActionsTest, ActionsAddedDuringAPassRunInThatPass) {
    World world;
    auto a = world.probe("a");
    auto b = world.probe("b");
    auto c = world.probe("c");
    auto d = world.probe("d");
    a->hooks[0] = [&](Probe& self) {
        if (world.pass == 1) {
            b->addAction(&Probe::act<0>, 41);
            self.addAction(&Probe::act<1>, 41);
        }
    };
    a->hooks[1] = [&](Probe&) {
        if (world.pass == 1) {
            d->addAction(&Probe::act<0>, 41);
        }
    };
    a->addAction(&Probe::act<0>, 41);
    c->addAction(&Probe::act<0>, 41);

    // A list that joins is placed right behind the list being run, so it is visited next, and the pass
    // grows with it; d joins after b and so comes before it.
    EXPECT_EQ(world.run(), (Journal{"c0", "a0", "a1", "d0", "b0"}));
    EXPECT_EQ(world.scheduler.activeLists(), 4);
    EXPECT_EQ(world.scheduler.totalActions(), 5);
    EXPECT_EQ(world.run(), (Journal{"c0", "a0", "a1", "d0", "b0"}));
}

// Between passes there is no running list, so this call changes nothing and entry 0 keeps its
// reload of 24 ticks from 1000 ms.
TEST(TimedActionsTest, SetCurrentPeriodChangesTheFirstEntryOfTheRunningList) {
    World world;
    auto probe = world.probe("p");
    probe->hooks[1] = [](Probe& self) { self.scheduler().setCurrentPeriod(500); };
    probe->addAction(&Probe::act<0>, 1000);
    probe->addAction(&Probe::act<1>, 41);

    world.scheduler.setCurrentPeriod(2000);
    EXPECT_EQ(probe->reload(0), 24);

    // From inside action 1, the 500 ms period (12 ticks) goes to entry 0 of the running list, not
    // to the calling entry. Only the reload changes: the countdown stays at 23, so entry 0 runs on
    // pass 25 and next on 25 + 13 = 38.
    world.run();
    EXPECT_EQ(probe->reload(0), 12);
    EXPECT_EQ(probe->countdown(0), 23);
    EXPECT_EQ(probe->reload(1), 0);

    world.run(39);
    EXPECT_EQ(probe->runs[0], (std::vector<int>{25, 38}));
    EXPECT_EQ(probe->runs[1].size(), 40u);

    world.scheduler.setCurrentPeriod(2000);
    EXPECT_EQ(probe->reload(0), 12);
}

TEST(TimedActionsTest, ClearAllActionsEmptiesEveryList) {
    World world;
    auto a = world.probe("a");
    auto b = world.probe("b");
    auto c = world.probe("c");
    a->addAction(&Probe::act<0>, 41);
    b->addAction(&Probe::act<0>, 41);
    b->addAction(&Probe::act<1>, 1000);
    c->addAction(&Probe::act<0>, 41);
    world.run();

    // Every list is emptied and the ring is gone; later passes run nothing until some list adds an
    // action again.
    world.scheduler.clearAllActions();
    EXPECT_EQ(world.scheduler.activeLists(), 0);
    EXPECT_EQ(world.scheduler.totalActions(), 0);
    for (Probe* p : {a.get(), b.get(), c.get()}) {
        EXPECT_EQ(p->count(), 0);
    }
    EXPECT_EQ(world.run(3), Journal{});

    // A cleared list joins a fresh ring on its next action.
    b->addAction(&Probe::act<2>, 41);
    EXPECT_EQ(world.scheduler.activeLists(), 1);
    EXPECT_EQ(world.run(), Journal{"b2"});
    a.reset();
    c.reset();
    EXPECT_EQ(world.run(), Journal{"b2"});
}

// b is current, so the pass starts there; clearing from b0 stops the pass, and neither b1 nor a0
// runs.
TEST(TimedActionsTest, ClearAllActionsFromAnActionStopsThePass) {
    World world;
    auto a = world.probe("a");
    auto b = world.probe("b");
    a->addAction(&Probe::act<0>, 41);
    b->addAction(&Probe::act<0>, 41);
    b->addAction(&Probe::act<1>, 41);
    b->hooks[0] = [&](Probe&) { world.scheduler.clearAllActions(); };

    EXPECT_EQ(world.run(), Journal{"b0"});
    EXPECT_EQ(world.scheduler.totalActions(), 0);
    EXPECT_EQ(world.scheduler.activeLists(), 0);
    EXPECT_EQ(b->count(), 0);
    EXPECT_EQ(world.run(), Journal{});
}

}  // namespace
