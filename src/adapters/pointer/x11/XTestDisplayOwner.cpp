// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/XTestDisplayOwner.hpp"

#include <utility>

#include "adapters/pointer/x11/XTestDisplay.hpp"

namespace nimbletrace {

XTestDisplayOwner::XTestDisplayOwner(std::optional<std::string> displayName,
                                     std::function<Clock::time_point()> now,
                                     DescriptorWatcher* watcher)
    : displayName_(std::move(displayName)), now_(std::move(now)), watcher_(watcher) {}

XTestDisplayOwner::~XTestDisplayOwner() = default;

XTestDisplay* XTestDisplayOwner::display() {
    dropLostConnection();
    if (!display_ && (!nextAttemptAt_ || now_() >= *nextAttemptAt_)) {
        connect();
    }
    return display_.get();
}

XTestDisplay* XTestDisplayOwner::checkedDisplay() {
    if (display_) {
        display_->isStillConnected();  // a lost server shows as the end of its input
    }
    dropLostConnection();
    if (!display_) {
        connect();
    }
    return display_.get();
}

void XTestDisplayOwner::dropLostConnection() {
    if (display_ && display_->isLost()) {
        display_.reset();
    }
}

void XTestDisplayOwner::connect() {
    display_ = XTestDisplay::open(displayName_ ? displayName_->c_str() : nullptr, watcher_);
    if (display_) {
        ++connectionCount_;
        nextAttemptAt_.reset();
    } else {
        nextAttemptAt_ = now_() + reconnectInterval;
    }
}

}  // namespace nimbletrace
