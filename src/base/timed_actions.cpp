/*
 * Keeps each object's periodic actions in a fixed array, and joins lists that have actions into a
 * circular doubly linked ring the scheduler reaches through currentList_. A pass walks the ring
 * backwards through previous_, counts each entry down, calls the due ones and compacts the
 * survivors. Actions may add, end or destroy lists during a pass, and keepCurrent_, runningList_
 * and runningListGone_ carry those changes back to it.
 */
#include "base/timed_actions.h"

#include <algorithm>
#include <cassert>

namespace ch {

TimedActionList::TimedActionList(TimedActionScheduler& scheduler, int32_t capacity)
    : capacity_(std::max(capacity, int32_t{0})), scheduler_(scheduler) {
    if (capacity_ > 0) {
        entries_ = std::make_unique<TimedAction[]>(static_cast<size_t>(capacity_));
    }
}

void TimedActionList::addEntry(void (TimedActionList::*action)(), uint32_t ms) {
    // For example, 1000 ms is 24 ticks. The entry starts at 24 and runs on the pass where it reads
    // 0, so it runs on every 25th pass.
    const int32_t ticks = timedActionTicks(ms);
    // One entry always stays spare.
    if (count_ >= capacity_ - 1) {
        return;
    }
    // Only the first action joins the ring, because a list that has actions is already in it.
    if (count_ == 0) {
        scheduler_.link(*this);
    }
    entries_[count_] = TimedAction{ticks, ticks, action};
    ++count_;
    ++scheduler_.totalActions_;
}

int32_t TimedActionList::endCurrentAction() {
    if (count_ != 0) {
        // The pass resets this flag before each entry, so it only drops the entry whose action is
        // running.
        scheduler_.keepCurrent_ = 0;
    }
    return count_;
}

void TimedActionList::destroyList() {
    TimedActionScheduler& s = scheduler_;
    if (capacity_ != 0) {
        entries_.reset();
    }
    if (count_ != 0) {
        s.totalActions_ -= count_;
        --s.activeLists_;
        if (s.activeLists_ != 0) {
            TimedActionScheduler::unlink(*this);
            if (s.currentList_ == this || s.runningList_ == this) {
                // previous_ is read before it is cleared below, and a running pass steps to that
                // list next instead of this one.
                s.currentList_ = previous_;
            }
        } else {
            s.currentList_ = nullptr;
        }
    }
    if (s.runningList_ == this) {
        s.runningListGone_ = true;
        s.currentEntries_ = nullptr;
    }
    count_ = 0;
    capacity_ = 0;
    previous_ = nullptr;
    next_ = nullptr;
}

int32_t TimedActionList::countdown(int32_t index) const {
    // Checked against capacity, not count, so slots past count_ can be read too.
    assert(index >= 0 && index < capacity_);
    return entries_[index].countdown;
}

int32_t TimedActionList::reload(int32_t index) const {
    assert(index >= 0 && index < capacity_);
    return entries_[index].reload;
}

void TimedActionScheduler::link(TimedActionList& list) {
    if (activeLists_ != 0) {
        TimedActionList& current = *currentList_;
        list.previous_ = current.previous_;
        list.next_ = &current;
        // The new list goes between current and its predecessor, so a list that gains its first
        // action inside a pass is the next one the backward walk reaches.
        current.previous_->next_ = &list;
        current.previous_ = &list;
    } else {
        list.previous_ = &list;
        list.next_ = &list;
    }
    currentList_ = &list;
    ++activeLists_;
}

void TimedActionScheduler::unlink(TimedActionList& list) {
    list.previous_->next_ = list.next_;
    list.next_->previous_ = list.previous_;
}

void TimedActionScheduler::runTimedActions() {
    // A pass started from inside an action would compact the running list under the outer pass.
    if (totalActions_ == 0 || runningList_ != nullptr) {
        return;
    }
    // Only lists that stay in the ring count as visited, so a list leaving it does not cut the pass short;
    // the bound is re-read because actions can add or remove lists meanwhile.
    int32_t visited = 0;
    while (visited < activeLists_) {
        TimedActionList* const list = currentList_;
        TimedAction* const entries = list->entries_.get();
        currentEntries_ = entries;
        runningList_ = list;
        runningListGone_ = false;

        int32_t kept = 0;
        // count_ is read again each step, so an action added to this list during the pass is
        // counted down in the same pass.
        for (int32_t r = 0; r < list->count_; ++r) {
            keepCurrent_ = 1;
            TimedAction& entry = entries[r];
            const int32_t c = entry.countdown;
            entry.countdown = c - 1;
            if (c <= 0) {
                (list->*entry.action)();
                if (runningListGone_) {
                    break;
                }
                // Adding to an empty list moves currentList_ during the call.
                currentList_ = list;
                currentEntries_ = entries;
                entry.countdown = entry.reload;
            }
            if (keepCurrent_ == 1) {
                // kept never exceeds r, so compacting in place overwrites only entries already
                // handled.
                entries[kept] = entry;
                ++kept;
            }
        }
        if (runningListGone_) {
            // destroyList or clearAllActions has already settled the counts and the current list.
            continue;
        }

        totalActions_ -= list->count_ - kept;
        list->count_ = kept;
        if (kept == 0) {
            // The list keeps its own links, so list->previous_ below still leads back into the
            // ring.
            unlink(*list);
            --activeLists_;
        } else {
            ++visited;
        }
        currentList_ = list->previous_;
    }
    runningList_ = nullptr;
    runningListGone_ = false;
    currentEntries_ = nullptr;
    if (activeLists_ == 0) {
        currentList_ = nullptr;
    }
}

void TimedActionScheduler::clearAllActions() {
    TimedActionList* list = currentList_;
    // Entries stay allocated and only the counts drop. A pass in progress sees runningListGone_
    // and ends, because activeLists_ is now 0.
    for (int32_t i = 0; i < activeLists_; ++i) {
        list->count_ = 0;
        list = list->next_;
    }
    activeLists_ = 0;
    totalActions_ = 0;
    currentList_ = nullptr;
    if (runningList_ != nullptr) {
        runningListGone_ = true;
        currentEntries_ = nullptr;
    }
}

void TimedActionScheduler::setCurrentPeriod(uint32_t ms) {
    if (currentEntries_ != nullptr) {
        // 500 ms gives 12 ticks. When the running action is entry 0, the new reload applies as
        // soon as it returns; otherwise it applies at that entry's next run.
        currentEntries_[0].reload = timedActionTicks(ms);
    }
}

}  // namespace ch
