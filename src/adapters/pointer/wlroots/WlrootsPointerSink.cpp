// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/wlroots/WlrootsPointerSink.hpp"

#include <algorithm>
#include <limits>

#include "adapters/pointer/wayland/LinuxButtonCode.hpp"
#include "adapters/pointer/wlroots/WlrootsVirtualPointer.hpp"

namespace nimbletrace {

namespace {

/// A wl_fixed value; amounts past its range (8 million px) are cut to it.
std::int32_t wlFixed(std::int64_t amountIn256ths) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(amountIn256ths, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

WlrootsPointerSink::WlrootsPointerSink(WlrootsVirtualPointer& pointer, Scheduler& scheduler)
    : pointer_(pointer), scheduler_(scheduler) {}

WlrootsPointerSink::~WlrootsPointerSink() = default;

std::optional<PointerLocation> WlrootsPointerSink::currentLocation() {
    if (!pointer_.isReady()) {
        return std::nullopt;
    }
    return virtualLocation_;
}

void WlrootsPointerSink::move(PointerLocation target, PointerDelta delta) {
    if (!pointer_.isReady()) {
        return;
    }
    const std::int64_t dx = motionX_.add(delta.dx);
    const std::int64_t dy = motionY_.add(delta.dy);
    if (dx != 0 || dy != 0) {
        pointer_.motion(wlFixed(dx), wlFixed(dy));
    }
    virtualLocation_ = target;
}

void WlrootsPointerSink::press(PointerButton button) {
    pointer_.button(linuxButtonCode(button), true);
}

void WlrootsPointerSink::release(PointerButton button) {
    pointer_.button(linuxButtonCode(button), false);
}

// The caller's positive amounts scroll up and left, as an X wheel's buttons 4 and 6 do;
// Wayland's positive axis values scroll down and right.
void WlrootsPointerSink::scroll(std::int32_t vertical, std::int32_t horizontal) {
    if (!pointer_.isReady() || (vertical == 0 && horizontal == 0)) {
        return;
    }
    pointer_.scroll(wlFixed(-static_cast<std::int64_t>(vertical) * 256),
                    wlFixed(-static_cast<std::int64_t>(horizontal) * 256));
    scrollingVertically_ = scrollingVertically_ || vertical != 0;
    scrollingHorizontally_ = scrollingHorizontally_ || horizontal != 0;
    scrollEnd_ = scheduler_.runAfter(scrollEndSeconds, [this] { endScroll(); });
}

void WlrootsPointerSink::endScroll() {
    pointer_.stopScroll(scrollingVertically_, scrollingHorizontally_);
    scrollingVertically_ = false;
    scrollingHorizontally_ = false;
}

}  // namespace nimbletrace
