// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "support/ThreadedTestScheduler.hpp"

#include <algorithm>

namespace nimbletrace::testing {
namespace {

// How often runUntil looks at its predicate when nothing is posted.
constexpr auto predicatePollInterval = std::chrono::milliseconds(5);

}  // namespace

// A handle that holds just the timer's id; the due time and action stay in the owner's timers_.
// Dropping the handle cancels the timer, so a caller must keep it for as long as the action should
// still fire.
class ThreadedTestScheduler::Timer : public CancellableTask {
  public:
    Timer(ThreadedTestScheduler& owner, std::uint64_t id)
        : owner_(owner), alive_(owner.alive_), id_(id) {}
    ~Timer() override { cancel(); }
    void cancel() override {
        // Once the scheduler is gone owner_ dangles, so the expired alive_ turns the call into a
        // no-op.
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
    ThreadedTestScheduler& owner_;
    std::weak_ptr<bool> alive_;
    std::uint64_t id_;
};

ThreadedTestScheduler::ThreadedTestScheduler() = default;

ThreadedTestScheduler::~ThreadedTestScheduler() {
    // Expires the handles before the queues are destroyed: a pending task that owns a Timer would
    // otherwise call back into a scheduler half torn down.
    alive_.reset();
}

void ThreadedTestScheduler::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }
    wake_.notify_one();
}

std::unique_ptr<CancellableTask> ThreadedTestScheduler::runAfter(double seconds,
                                                                 std::function<void()> action) {
    const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
    // Nothing is notified here; a waiting runOne() wakes within the poll interval anyway and then
    // sees the new timer.
    std::lock_guard lock(mutex_);
    const auto id = nextTimerID_++;
    timers_.emplace(id, std::make_pair(due, std::move(action)));
    return std::make_unique<Timer>(*this, id);
}

// Wall time, unlike the timers, which use the steady clock and so ignore changes to the system
// time.
WallInstant ThreadedTestScheduler::now() const {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return WallInstant::fromUnixSeconds(std::chrono::duration<double>(sinceEpoch).count());
}

void ThreadedTestScheduler::cancelTimer(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}

void ThreadedTestScheduler::restartTimer(std::uint64_t id, double seconds) {
    std::lock_guard lock(mutex_);
    // A timer that has fired or been cancelled has no entry left, so restarting it does nothing.
    if (const auto found = timers_.find(id); found != timers_.end()) {
        found->second.first = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(seconds));
    }
}

// Runs at most one task, posted ones before due timers, and returns whether it ran any.
bool ThreadedTestScheduler::runOne(Clock::time_point deadline) {
    std::function<void()> task;
    {
        std::unique_lock lock(mutex_);
        // With 2 ms left it waits 2 ms, with 80 ms left only 5, so that runUntil() gets back to
        // its predicate.
        wake_.wait_until(lock, std::min(deadline, Clock::now() + predicatePollInterval),
                         [&] { return !posted_.empty(); });
        if (!posted_.empty()) {
            task = std::move(posted_.front());
            posted_.pop_front();
        } else {
            const auto now = Clock::now();
            // On equal due times the first entry wins, which is the lowest id and so the timer
            // made earliest.
            auto due = std::min_element(timers_.begin(), timers_.end(), [](auto& a, auto& b) {
                return a.second.first < b.second.first;
            });
            if (due != timers_.end() && due->second.first <= now) {
                task = std::move(due->second.second);
                timers_.erase(due);
            }
        }
    }
    // Called with mutex_ released, because the task may itself post, start or cancel timers, and
    // the mutex is not recursive.
    if (task) {
        task();
        return true;
    }
    return false;
}

bool ThreadedTestScheduler::runUntil(const std::function<bool()>& predicate,
                                     std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The predicate comes before the deadline check, so one that already holds succeeds even with
    // a zero timeout. A running task is not interrupted and may overrun the deadline.
    while (!predicate()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        runOne(deadline);
    }
    return true;
}

void ThreadedTestScheduler::runFor(std::chrono::milliseconds duration) {
    // A predicate that never holds makes the timeout the only way out, so the false result means
    // nothing here.
    runUntil([] { return false; }, duration);
}

}  // namespace nimbletrace::testing
