// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <memory>

#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// A delayed main-thread action. Cancelling it, or destroying the handle, guarantees the
/// action will not run afterwards.
class CancellableTask {
  public:
    virtual ~CancellableTask() = default;
    virtual void cancel() = 0;
    /// Moves a pending action to `seconds` from now, sooner or later, as a new task made in
    /// its place would run, but cheaply enough to do at every message (a session's watchdog).
    /// An action that ran or was cancelled stays so.
    virtual void restart(double seconds) = 0;
};

/// The main thread and its clocks. Everything in the core runs on the main thread; code on
/// other threads reaches it only through post().
class Scheduler {
  public:
    virtual ~Scheduler() = default;

    /// Runs task on the main thread later. Safe to call from any thread.
    virtual void post(std::function<void()> task) = 0;

    /// Runs action on the main thread once `seconds` have passed on a monotonic clock that keeps
    /// counting while the computer is suspended, unless the returned handle is cancelled or
    /// destroyed first. Main thread only.
    virtual std::unique_ptr<CancellableTask> runAfter(double seconds,
                                                      std::function<void()> action) = 0;

    /// The wall clock, for limiter windows and the pairing window.
    virtual WallInstant now() const = 0;

    /// Whether the caller runs on the main thread; the core asserts it where it is entered.
    virtual bool isMainThread() const = 0;
};

}  // namespace nimbletrace
