// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ports/Scheduler.hpp"

class QSocketNotifier;

namespace nimbletrace {

/// One-shot main-thread timers on CLOCK_BOOTTIME. Qt's timers count CLOCK_MONOTONIC, which
/// stops while the computer is suspended: a session's timeout or the pairing window's expiry
/// would then fire late by the whole suspension. All timers share one timerfd, armed for no
/// later than the earliest deadline and disarmed while none waits, so an idle receiver is never
/// woken; the Qt event loop watches the descriptor. Main thread only.
class BootTimeTimerQueue {
  public:
    /// The queue, or nothing with errorText set when the kernel refuses a timerfd.
    static std::unique_ptr<BootTimeTimerQueue> create(std::string& errorText);
    ~BootTimeTimerQueue();

    BootTimeTimerQueue(const BootTimeTimerQueue&) = delete;
    BootTimeTimerQueue& operator=(const BootTimeTimerQueue&) = delete;

    /// Runs action once `seconds` have passed, unless the handle is cancelled or destroyed
    /// first; a handle cancelled from inside another timer's action never runs either.
    std::unique_ptr<CancellableTask> add(double seconds, std::function<void()> action);

  private:
    class Task;
    struct State;

    explicit BootTimeTimerQueue(int timerDescriptor);
    void runDueTimers();

    std::shared_ptr<State>
        state_;  // tasks hold it weakly: cancelling after we are gone is harmless
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace nimbletrace
