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
    // Clamping happens in 64 bits, before the narrowing cast: 10,000,000 px is 2,560,000,000 in
    // 256ths and goes out as 2,147,483,647 instead of wrapping negative.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(amountIn256ths, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

WlrootsPointerSink::WlrootsPointerSink(WlrootsVirtualPointer& pointer) : pointer_(pointer) {}

// While the pointer is not ready this returns before the carries are touched, so that motion is
// dropped and cannot show up later as a jump. Both axes go through their carry even when nothing
// whole comes out.
void WlrootsPointerSink::move(PointerDelta delta) {
    if (!pointer_.isReady()) {
        return;
    }
    const std::int64_t dx = motionX_.add(delta.dx);
    const std::int64_t dy = motionY_.add(delta.dy);
    if (dx != 0 || dy != 0) {
        pointer_.motion(wlFixed(dx), wlFixed(dy));
    }
}

// False tells the caller that nothing was posted. True means the pointer took the event, which may
// still be queued behind a full socket.
bool WlrootsPointerSink::press(PointerButton button) {
    if (!pointer_.isReady()) {
        return false;
    }
    pointer_.button(linuxButtonCode(button), true);
    return true;
}

bool WlrootsPointerSink::release(PointerButton button) {
    if (!pointer_.isReady()) {
        return false;
    }
    pointer_.button(linuxButtonCode(button), false);
    return true;
}

void WlrootsPointerSink::scroll(ScrollAmount amount) {
    if (!pointer_.isReady() || (amount.dx == 0 && amount.dy == 0)) {
        return;
    }
    pointer_.scroll(wlFixed(static_cast<std::int64_t>(amount.dy) * 256),
                    wlFixed(static_cast<std::int64_t>(amount.dx) * 256));
    scrollingVertically_ = scrollingVertically_ || amount.dy != 0;
    scrollingHorizontally_ = scrollingHorizontally_ || amount.dx != 0;
}

void WlrootsPointerSink::endScroll() {
    if (pointer_.isReady() && (scrollingVertically_ || scrollingHorizontally_)) {
        pointer_.stopScroll(scrollingVertically_, scrollingHorizontally_);
    }
    // Cleared even when the pointer is not ready, so a series cut off by a lost connection sends
    // no stop to the next pointer.
    scrollingVertically_ = false;
    scrollingHorizontally_ = false;
}

}  // namespace nimbletrace
