// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "ports/Scheduler.hpp"

namespace nimbletrace::testing {

/// A real main loop for integration tests: tasks posted from any thread run on the test's
/// thread while it waits in runUntil(), and timers run there on the monotonic clock.
class ThreadedTestScheduler : public Scheduler {
  public:
    ThreadedTestScheduler();
    ~ThreadedTestScheduler() override;

    void post(std::function<void()> task) override;
    std::unique_ptr<CancellableTask> runAfter(double seconds,
                                              std::function<void()> action) override;
    WallInstant now() const override;
    /// The main thread is the one that made the scheduler and runs runUntil().
    bool isMainThread() const override { return std::this_thread::get_id() == mainThread_; }

    /// Runs posted tasks and due timers until predicate holds or timeout passes; true when
    /// the predicate held. The predicate is checked after every task and at least every
    /// few milliseconds, so it may watch things outside this scheduler too.
    bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

    /// Runs everything for a while, for checking that nothing more happens.
    void runFor(std::chrono::milliseconds duration);

  private:
    using Clock = std::chrono::steady_clock;
    class Timer;

    bool runOne(Clock::time_point deadline);
    void cancelTimer(std::uint64_t id);
    void restartTimer(std::uint64_t id, double seconds);

    std::thread::id mainThread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> posted_;
    std::map<std::uint64_t, std::pair<Clock::time_point, std::function<void()>>> timers_;
    std::uint64_t nextTimerID_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nimbletrace::testing
