// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/session/MainThreadStallMeter.hpp"

namespace nimbletrace {

MainThreadStallMeter::MainThreadStallMeter(Scheduler& scheduler) : scheduler_(scheduler) {
    scheduleCheck();
}

void MainThreadStallMeter::noteInput() {
    if (nextCheck_) {
        inputSinceCheck_ = true;
    } else {
        scheduleCheck();
    }
}

std::optional<MainThreadStallMeter::Stall> MainThreadStallMeter::lastStall() const {
    if (auto going = stallEndingNow()) {
        return going;
    }
    return lastStall_;
}

void MainThreadStallMeter::scheduleCheck() {
    lastCheck_ = scheduler_.now();
    inputSinceCheck_ = false;
    nextCheck_ = scheduler_.runAfter(checkInterval, [this] { check(); });
}

void MainThreadStallMeter::check() {
    if (auto ended = stallEndingNow()) {
        lastStall_ = ended;
    }
    if (inputSinceCheck_) {
        scheduleCheck();
    } else {
        nextCheck_.reset();  // nothing is due until input comes again
    }
}

// With no check due, nothing measures: the thread may have slept, but it was never late.
std::optional<MainThreadStallMeter::Stall> MainThreadStallMeter::stallEndingNow() const {
    if (!nextCheck_) {
        return std::nullopt;
    }
    const WallInstant now = scheduler_.now();
    const double late = now - (lastCheck_ + checkInterval);
    if (late < shortestStall) {
        return std::nullopt;
    }
    return Stall{lastCheck_, late, now};
}

}  // namespace nimbletrace
