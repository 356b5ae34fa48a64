// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "support/ManualScheduler.hpp"

#include <algorithm>
#include <limits>

namespace nimbletrace::testing {

// Keeps posted tasks in a list and timers in a map by id, and runs them on the caller's thread
// when the test moves the clocks. Due times are on the monotonic clock, so setting the wall clock
// does not shift them. The handle holds an id and a weak pointer to the scheduler's token: it
// cancels its timer when destroyed, yet does nothing once the scheduler is gone.
class ManualScheduler::Timer : public CancellableTask {
  public:
    Timer(ManualScheduler& owner, std::uint64_t id)
        : owner_(owner), alive_(owner.alive_), id_(id) {}
    ~Timer() override { cancel(); }
    void cancel() override {
        if (!alive_.expired()) {
            owner_.cancelTimer(id_);
        }
    }
    void restart(double seconds) override {
        if (!alive_.expired()) {
            owner_.restartTimer(id_, seconds);
        }
    }

  private:
    ManualScheduler& owner_;
    std::weak_ptr<bool> alive_;
    std::uint64_t id_;
};

ManualScheduler::ManualScheduler(WallInstant start) : wallNow_(start) {}

ManualScheduler::~ManualScheduler() {
    // Expire the token before the timers and tasks are destroyed: a callback held there may own a
    // handle, whose destructor must then leave the map alone.
    alive_.reset();
}

void ManualScheduler::post(std::function<void()> task) {
    posted_.push_back(std::move(task));
}

std::unique_ptr<CancellableTask> ManualScheduler::runAfter(double seconds,
                                                           std::function<void()> action) {
    const auto id = nextTimerID_++;
    timers_.emplace(id, std::make_pair(monotonicNow_ + seconds, std::move(action)));
    // The caller must keep this handle, since dropping it cancels the timer at once.
    return std::make_unique<Timer>(*this, id);
}

void ManualScheduler::restartTimer(std::uint64_t id, double seconds) {
    // A timer that has fired or been cancelled is no longer in the map, so restarting it has no
    // effect.
    if (const auto found = timers_.find(id); found != timers_.end()) {
        found->second.first = monotonicNow_ + seconds;
    }
}

void ManualScheduler::runPosted() {
    while (!posted_.empty()) {
        // Tasks posted during the batch go into the emptied list and run in the next round, so the
        // loop below never walks a vector that is growing.
        auto batch = std::move(posted_);
        posted_.clear();
        for (auto& task : batch) {
            task();
        }
    }
}

void ManualScheduler::advance(double seconds) {
    const double target = monotonicNow_ + seconds;
    runPosted();
    runTimersDueBy(target);
    // Timers may have moved the clocks part of the way. Advancing by 10 with one timer due after 4
    // leaves 6 to add here.
    wallNow_ = wallNow_ + (target - monotonicNow_);
    monotonicNow_ = target;
    runPosted();
}

void ManualScheduler::holdMainThread(double seconds) {
    wallNow_ = wallNow_ + seconds;
    monotonicNow_ += seconds;
}

void ManualScheduler::suspend(double seconds) {
    wallNow_ = wallNow_ + seconds;
    monotonicNow_ += seconds;
    runTimersDueBy(monotonicNow_);
    runPosted();
}

// Runs the timers due by `instant`, earliest first (ties in the order they were scheduled), each
// with the clocks at its due time if that is later than now, and the posted tasks after each.
void ManualScheduler::runTimersDueBy(double instant) {
    for (;;) {
        auto due = timers_.end();
        double dueAt = std::numeric_limits<double>::infinity();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            // The strict comparison lets the lowest id win a tie; a restarted timer keeps its id
            // and so its place.
            if (it->second.first < dueAt) {
                dueAt = it->second.first;
                due = it;
            }
        }
        if (due == timers_.end() || dueAt > instant) {
            return;
        }
        if (dueAt > monotonicNow_) {
            wallNow_ = wallNow_ + (dueAt - monotonicNow_);
            monotonicNow_ = dueAt;
        }
        auto action = std::move(due->second.second);
        // Remove the timer before running it, because the action may add or cancel timers. The
        // search then starts afresh, so no iterator outlives the action.
        timers_.erase(due);
        action();
        runPosted();
    }
}

}  // namespace nimbletrace::testing
