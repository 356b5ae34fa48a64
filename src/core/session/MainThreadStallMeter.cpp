// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/session/MainThreadStallMeter.hpp"

namespace nimbletrace {

MainThreadStallMeter::MainThreadStallMeter(Scheduler& scheduler)
    : scheduler_(scheduler), lastCheck_(scheduler.now()) {
    nextCheck_ = scheduler_.runAfter(checkInterval, [this] { check(); });
}

std::optional<MainThreadStallMeter::Stall> MainThreadStallMeter::lastStall() const {
    if (auto going = stallEndingNow()) {
        return going;
    }
    return lastStall_;
}

void MainThreadStallMeter::check() {
    if (auto ended = stallEndingNow()) {
        lastStall_ = ended;
    }
    lastCheck_ = scheduler_.now();
    nextCheck_ = scheduler_.runAfter(checkInterval, [this] { check(); });
}

std::optional<MainThreadStallMeter::Stall> MainThreadStallMeter::stallEndingNow() const {
    const WallInstant now = scheduler_.now();
    const double late = now - (lastCheck_ + checkInterval);
    if (late < shortestStall) {
        return std::nullopt;
    }
    return Stall{lastCheck_, late, now};
}

}  // namespace nimbletrace
