// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "adapters/event_loop/BootTimeTimerQueue.hpp"
#include "ports/Scheduler.hpp"

namespace nimbletrace {

/// The main thread is the Qt event loop's thread: the scheduler is made there, after the
/// application object. post() is safe from any thread (a queued call to an object living on the
/// main thread); timers count CLOCK_BOOTTIME (BootTimeTimerQueue).
class QtScheduler : public Scheduler {
  public:
    /// The scheduler, or nothing with errorText set when its timers cannot be made.
    static std::unique_ptr<QtScheduler> create(std::string& errorText);
    ~QtScheduler() override;

    void post(std::function<void()> task) override;
    std::unique_ptr<CancellableTask> runAfter(double seconds,
                                              std::function<void()> action) override;
    WallInstant now() const override;
    bool isMainThread() const override;

  private:
    explicit QtScheduler(std::unique_ptr<BootTimeTimerQueue> timers);

    QObject context_;  // lives on the thread that made the scheduler: the main thread
    std::unique_ptr<BootTimeTimerQueue> timers_;
};

}  // namespace nimbletrace
