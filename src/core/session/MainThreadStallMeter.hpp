// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>
#include <optional>

#include "ports/Scheduler.hpp"

namespace nimbletrace {

/// Notices when the receiver's main thread could not run: a blocking call held it, or the whole
/// process was stopped (SIGSTOP, a suspended machine, a starved CPU). A check due every
/// `checkInterval` seconds measures by how much it ran late; while the thread is held, nothing
/// reads the sockets, so a controller's messages wait in the kernel and arrive all at once.
///
/// The checks run only while input flows: they stop at the first one that finds no input
/// since the one before, and the next input starts them again. An idle controller (or one that
/// only sends heartbeats, whose backlog could never exceed a budget) then costs no wake-up.
/// A stall that begins after the checks stopped goes unmeasured; its backlog is what the
/// controller sent after it resumed sending, which the budgets hold for as usual.
///
/// Main thread only.
class MainThreadStallMeter {
  public:
    static constexpr double checkInterval = 0.25;
    /// Lateness below this is the event loop's ordinary jitter, not a stall.
    static constexpr double shortestStall = 0.1;

    struct Stall {
        WallInstant lastRanAt;  // the thread ran then, and not again until the stall ended
        double seconds;         // how long past the due check it was held
        WallInstant endedAt;    // when it ran again (now, for a stall going on)
    };

    /// Starts checking at once, as if input had just come.
    explicit MainThreadStallMeter(Scheduler& scheduler);

    /// Input came (not a heartbeat): the checks go on, or start again from now.
    void noteInput();

    /// The stall that is going on (the thread runs again now, before the overdue check could) or
    /// the one that ended last; nothing when there has been none.
    std::optional<Stall> lastStall() const;

  private:
    void scheduleCheck();
    void check();
    std::optional<Stall> stallEndingNow() const;

    Scheduler& scheduler_;
    WallInstant lastCheck_;
    bool inputSinceCheck_ = false;
    std::optional<Stall> lastStall_;
    std::unique_ptr<CancellableTask> nextCheck_;
};

}  // namespace nimbletrace
