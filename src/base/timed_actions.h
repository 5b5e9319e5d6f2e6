#pragma once

// Periodic actions of game objects.
//
// Every object that acts over time derives from TimedActionList and adds member functions of itself as
// periodic actions. Once per frame tick the TimedActionScheduler makes one pass over every list that has
// actions: each action is counted down by one tick and the due ones are called. Lists whose last action
// ends leave the pass until an action is added to them again.

#include <concepts>
#include <cstdint>
#include <memory>

namespace ch {

class TimedActionList;

// Passes per second; periods are given in milliseconds and stored in passes.
inline constexpr uint32_t kTimedActionTicksPerSecond = 24;

// A period this short converts to no ticks at all, so its action runs on every pass.
inline constexpr uint32_t kEveryPassMs = 41;

// Converts a period to ticks; computed in 64 bits so that long periods do not wrap around.
constexpr int32_t timedActionTicks(uint32_t ms) {
    return static_cast<int32_t>(uint64_t{ms} * kTimedActionTicksPerSecond / 1000u);
}

// One periodic action: called when its countdown has run out, after which the countdown is reloaded.
struct TimedAction {
    int32_t countdown = 0;
    int32_t reload = 0;
    void (TimedActionList::*action)() = nullptr;
};

// Runs the passes over all lists with actions. Owned by the game context; it must outlive every list.
class TimedActionScheduler {
  public:
    TimedActionScheduler() = default;
    TimedActionScheduler(const TimedActionScheduler&) = delete;
    TimedActionScheduler& operator=(const TimedActionScheduler&) = delete;

    // One pass: counts every action down by one tick and calls the due ones.
    void runTimedActions();

    // Drops the actions of every list at once, e.g. when a level is left.
    void clearAllActions();

    // Sets the period of the first action of the list being run (the running action's own entry only when
    // it is the first one). Does nothing outside a pass.
    void setCurrentPeriod(uint32_t ms);

    int32_t activeLists() const { return activeLists_; }
    int32_t totalActions() const { return totalActions_; }

  private:
    friend class TimedActionList;

    // Inserts a list that just got its first action before the current list and makes it current.
    void link(TimedActionList& list);
    // Takes a list out of the ring; the list keeps its own links so the pass can step past it.
    static void unlink(TimedActionList& list);

    int32_t activeLists_ = 0;
    int32_t totalActions_ = 0;
    TimedActionList* currentList_ = nullptr;
    TimedAction* currentEntries_ = nullptr;
    uint8_t keepCurrent_ = 0;
    // The list whose actions are being called, and whether an action destroyed or cleared it meanwhile,
    // so the pass never touches a list that is gone.
    TimedActionList* runningList_ = nullptr;
    bool runningListGone_ = false;
};

// Base of every object with periodic actions. Derived classes derive from it publicly and non-virtually.
class TimedActionList {
  public:
    TimedActionList(const TimedActionList&) = delete;
    TimedActionList& operator=(const TimedActionList&) = delete;

    // Adds fn, a member function of the derived object, to run every period. Ignored when the list is full.
    template <typename Derived>
    requires std::derived_from<Derived, TimedActionList>
    void addAction(void (Derived::*fn)(), uint32_t ms) {
        addEntry(static_cast<void (TimedActionList::*)()>(fn), ms);
    }

    // Called by an action on its own object: the running action is removed when it returns.
    // Returns the number of actions in use (0 means nothing was ended).
    int32_t endCurrentAction();

    // Releases the entries and leaves the pass at once. Safe to call more than once.
    void destroyList();

    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }
    int32_t countdown(int32_t index) const;
    int32_t reload(int32_t index) const;
    TimedActionScheduler& scheduler() const { return scheduler_; }

  protected:
    // A list of the given capacity holds at most capacity - 1 actions; the entries are allocated here
    // once so that no pass ever allocates.
    TimedActionList(TimedActionScheduler& scheduler, int32_t capacity);
    // Non-virtual: objects are never deleted through this base, and the derived parts go first.
    ~TimedActionList() { destroyList(); }

  private:
    friend class TimedActionScheduler;

    void addEntry(void (TimedActionList::*action)(), uint32_t ms);

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    std::unique_ptr<TimedAction[]> entries_;
    TimedActionList* previous_ = nullptr;
    TimedActionList* next_ = nullptr;
    TimedActionScheduler& scheduler_;
};

}  // namespace ch
