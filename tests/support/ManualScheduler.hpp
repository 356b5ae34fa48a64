// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "ports/Scheduler.hpp"

namespace nimbletrace::testing {

/// A Scheduler on a hand-driven clock: nothing runs until the test calls runPosted() or
/// advance(). The wall and monotonic clocks move together unless the wall clock is set.
class ManualScheduler : public Scheduler {
  public:
    explicit ManualScheduler(WallInstant start = WallInstant{800000000.0});
    ~ManualScheduler() override;

    void post(std::function<void()> task) override;
    std::unique_ptr<CancellableTask> runAfter(double seconds,
                                              std::function<void()> action) override;
    WallInstant now() const override { return wallNow_; }
    bool isMainThread() const override { return std::this_thread::get_id() == mainThread_; }

    /// Runs posted tasks (and the tasks they post) until none is left.
    void runPosted();

    /// Moves both clocks forward, running every timer that falls due, in order, and the
    /// posted tasks after each.
    void advance(double seconds);

    /// A suspension: both clocks jump forward with nothing running meanwhile, then the timers
    /// that fell due run at once, in order, all finding the wall clock at the resume instant.
    void suspend(double seconds);

    /// The main thread held (a blocking call, a stopped process): both clocks jump forward and
    /// nothing runs yet; the timers that fell due run late, at the next advance().
    void holdMainThread(double seconds);

    /// Sets the wall clock alone, as when the user changes the system time.
    void setWallClock(WallInstant instant) { wallNow_ = instant; }

    std::size_t pendingTimerCount() const { return timers_.size(); }
    double monotonicNow() const { return monotonicNow_; }

  private:
    class Timer;

    void cancelTimer(std::uint64_t id) { timers_.erase(id); }
    void restartTimer(std::uint64_t id, double seconds);
    void runTimersDueBy(double instant);

    WallInstant wallNow_;
    double monotonicNow_ = 0.0;
    std::uint64_t nextTimerID_ = 0;
    std::map<std::uint64_t, std::pair<double, std::function<void()>>> timers_;
    std::vector<std::function<void()>> posted_;
    std::thread::id mainThread_ = std::this_thread::get_id();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nimbletrace::testing
