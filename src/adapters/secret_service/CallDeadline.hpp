// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

typedef struct _GCancellable GCancellable;

namespace nimbletrace {

/// A GCancellable that a watchdog thread cancels when the time limit passes, so a blocking
/// libsecret or GDBus call (a hung daemon, a prompt nobody answers) returns instead of
/// waiting for ever. The watchdog stops when the deadline is destroyed.
class CallDeadline {
  public:
    explicit CallDeadline(std::chrono::milliseconds limit);
    ~CallDeadline();

    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;

    GCancellable* cancellable() const { return cancellable_; }
    bool expired() const;

  private:
    void watch(std::chrono::milliseconds limit);

    GCancellable* cancellable_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread watchdog_;
};

}  // namespace nimbletrace
