// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/secret_service/CallDeadline.hpp"

#include <gio/gio.h>

namespace nimbletrace {

CallDeadline::CallDeadline(std::chrono::milliseconds limit)
    : cancellable_(g_cancellable_new()), watchdog_([this, limit] { watch(limit); }) {}

CallDeadline::~CallDeadline() {
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    finished_.notify_one();
    // Joined before the unref below, since the watchdog may still be cancelling through that
    // pointer.
    watchdog_.join();
    g_object_unref(cancellable_);
}

bool CallDeadline::expired() const {
    return g_cancellable_is_cancelled(cancellable_) != FALSE;
}

void CallDeadline::watch(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
        // GCancellable is thread-safe; the blocked call notices on its own thread.
        g_cancellable_cancel(cancellable_);
    }
}

}  // namespace nimbletrace
