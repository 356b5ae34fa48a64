// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/portal/PortalInputQueue.hpp"

namespace nimbletrace {

namespace {

// Lets one input out at a time: add() returns it at once when the queue is idle, and otherwise
// merges it into the last waiting input or appends it. Each delivered() hands out the next, until
// none is left and the queue is idle again.
bool endsASeries(const PortalPointerMotion&) {
    return false;
}

bool endsASeries(const PortalPointerAxis& axis) {
    return axis.finish;
}

void takeEnd(PortalPointerMotion&, const PortalPointerMotion&) {}

void takeEnd(PortalPointerAxis& earlier, const PortalPointerAxis& later) {
    earlier.finish = later.finish;
}

template <typename Relative>
bool addTo(PortalInput& last, const PortalInput& input) {
    auto* earlier = std::get_if<Relative>(&last);
    const auto* later = std::get_if<Relative>(&input);
    if (earlier == nullptr || later == nullptr || endsASeries(*earlier)) {
        return false;
    }
    // Waiting motions of (1, 2) and (3, 4) become a single (4, 6).
    earlier->dx += later->dx;
    earlier->dy += later->dy;
    takeEnd(*earlier, *later);
    return true;
}

}  // namespace

std::optional<PortalInput> PortalInputQueue::add(const PortalInput& input) {
    if (!callOnItsWay_) {
        callOnItsWay_ = true;
        return input;
    }
    // Merging comes first, so motion can still be added to a full queue; input that cannot merge
    // is then dropped.
    if (!mergeWithLast(input) && waiting_.size() < maximumWaiting) {
        waiting_.push_back(input);
    }
    return std::nullopt;
}

std::optional<PortalInput> PortalInputQueue::delivered() {
    if (waiting_.empty()) {
        callOnItsWay_ = false;
        return std::nullopt;
    }
    PortalInput next = waiting_.front();
    waiting_.pop_front();
    // callOnItsWay_ stays true, as the returned input is now the call on its way.
    return next;
}

void PortalInputQueue::clear() {
    callOnItsWay_ = false;
    waiting_.clear();
}

bool PortalInputQueue::mergeWithLast(const PortalInput& input) {
    if (waiting_.empty()) {
        return false;
    }
    // Only the last waiting input is tried, so motion after a button press is never moved ahead of
    // it.
    return addTo<PortalPointerMotion>(waiting_.back(), input) ||
           addTo<PortalPointerAxis>(waiting_.back(), input);
}

}  // namespace nimbletrace
