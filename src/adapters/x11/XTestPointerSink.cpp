// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/x11/XTestPointerSink.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "adapters/x11/XTestDisplay.hpp"
#include "adapters/x11/XTestDisplayOwner.hpp"

namespace nimbletrace {

namespace {

// The core X buttons, and the wheel as the server reports it: one press and release per notch.
constexpr unsigned int leftXButton = 1;
constexpr unsigned int middleXButton = 2;
constexpr unsigned int rightXButton = 3;
constexpr unsigned int wheelUpXButton = 4;
constexpr unsigned int wheelDownXButton = 5;
constexpr unsigned int wheelLeftXButton = 6;
constexpr unsigned int wheelRightXButton = 7;

// The protocol carries root coordinates and relative motion as 16-bit signed values; farther
// targets are held at the limit before rounding (the server keeps the pointer on the screen
// anyway).
constexpr double lowestXCoordinate = std::numeric_limits<std::int16_t>::min();
constexpr double highestXCoordinate = std::numeric_limits<std::int16_t>::max();

unsigned int xButtonFor(PointerButton button) {
    switch (button) {
        case PointerButton::right:
            return rightXButton;
        case PointerButton::middle:
            return middleXButton;
        case PointerButton::left:
            break;
    }
    return leftXButton;
}

// Halves round away from zero: 10.5 gives 11, -10.5 gives -11. Callers must pass finite, bounded
// values, because lround has no defined result for the rest.
int toPixel(double coordinate) {
    return static_cast<int>(std::lround(coordinate));
}

// Both ends fit 16 bits but their difference may not: from -32768 to 32767 is 65535, which is held
// at 32767, where the bare cast would wrap to -1.
std::int16_t motionStep(int fromPixel, int toPixel) {
    return static_cast<std::int16_t>(std::clamp(toPixel - fromPixel,
                                                int{std::numeric_limits<std::int16_t>::min()},
                                                int{std::numeric_limits<std::int16_t>::max()}));
}

}  // namespace

std::unique_ptr<XTestPointerSink> XTestPointerSink::open(const char* displayName) {
    auto display = std::make_shared<XTestDisplayOwner>(
        displayName != nullptr ? std::optional<std::string>(displayName) : std::nullopt);
    // The owner connects only when asked, so asking here makes an unreachable display show up now
    // instead of at the first event.
    if (display->display() == nullptr) {
        return nullptr;
    }
    return std::make_unique<XTestPointerSink>(std::move(display));
}

XTestPointerSink::XTestPointerSink(std::shared_ptr<XTestDisplayOwner> display)
    : display_(std::move(display)) {}

XTestPointerSink::~XTestPointerSink() = default;

// The second try can succeed because the first may only have marked the connection lost; the owner
// then drops it and, with no failed attempt pending, reconnects at once. If the first try already
// failed to connect, the second falls within the reconnect interval and normally returns empty
// without another attempt.
std::optional<PointerLocation> XTestPointerSink::currentLocation() {
    if (auto location = accountedLocation()) {
        return location;
    }
    // Most often the read that finds the server gone; the retry meets a new server on a new
    // connection, so the first event after a server restart already reaches it.
    return accountedLocation();
}

// Steps are differences of rounded locations, so the delta argument is not needed. Three moves of
// 0.4 from 10 go to 10.4, 10.8 and 11.2, which round to 10, 11 and 11 and post 0, 1 and 0 pixels;
// rounding each 0.4 alone would never move the pointer.
void XTestPointerSink::move(PointerLocation target, PointerDelta) {
    if (!std::isfinite(target.x) || !std::isfinite(target.y)) {
        return;
    }
    const auto from = accountIsCurrent() ? account_ : currentLocation();
    // Fetched after the location, because currentLocation() may replace the connection and destroy
    // the object an earlier pointer referred to.
    XTestDisplay* connection = from ? display_->display() : nullptr;
    if (connection == nullptr) {
        return;
    }
    const PointerLocation held{std::clamp(target.x, lowestXCoordinate, highestXCoordinate),
                               std::clamp(target.y, lowestXCoordinate, highestXCoordinate)};
    const std::int16_t stepX = motionStep(toPixel(from->x), toPixel(held.x));
    const std::int16_t stepY = motionStep(toPixel(from->y), toPixel(held.y));
    // Updated even when no whole pixel is posted, or the fraction would be lost to the next move.
    account_ = held;
    if (stepX != 0 || stepY != 0) {
        connection->postRelativeMotion(stepX, stepY);
    }
}

void XTestPointerSink::press(PointerButton button) {
    if (Display* display = postingConnection()) {
        sendButton(display, xButtonFor(button), true);
        XFlush(display);
    }
}

void XTestPointerSink::release(PointerButton button) {
    if (Display* display = postingConnection()) {
        sendButton(display, xButtonFor(button), false);
        XFlush(display);
    }
}

// While no server can be reached, the amounts do not enter the accumulators either, so they cannot
// burst out as wheel steps after a reconnect. Positive amounts scroll up and left.
void XTestPointerSink::scroll(std::int32_t vertical, std::int32_t horizontal) {
    if (Display* display = postingConnection()) {
        sendWheelSteps(display, verticalWheel_.add(vertical), wheelUpXButton, wheelDownXButton);
        sendWheelSteps(display, horizontalWheel_.add(horizontal), wheelLeftXButton,
                       wheelRightXButton);
        XFlush(display);
    }
}

// The handle is good only until the owner is next asked, which may destroy a lost connection.
Display* XTestPointerSink::postingConnection() {
    XTestDisplay* display = display_->display();
    return display != nullptr ? display->handle() : nullptr;
}

// Both conditions are needed: before the first connection the two counts are equal at 0, and only
// the empty account_ tells that nothing was read.
bool XTestPointerSink::accountIsCurrent() const {
    return account_ && accountConnection_ == display_->connectionCount();
}

std::optional<PointerLocation> XTestPointerSink::accountedLocation() {
    XTestDisplay* connection = display_->display();
    if (connection == nullptr) {
        return std::nullopt;
    }
    // Must follow display(), which may reconnect and raise the count, making the account outdated.
    if (accountIsCurrent()) {
        return connection->isStillConnected() ? account_ : std::nullopt;
    }
    account_ = serverLocation(connection->handle());
    // A query cut off by a dying server leaves the coordinates at their initial 0, which would
    // pass for the screen's corner.
    if (connection->isLost()) {
        account_.reset();
    }
    accountConnection_ = display_->connectionCount();
    return account_;
}

std::optional<PointerLocation> XTestPointerSink::serverLocation(Display* display) {
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int modifiers = 0;
    // The answer is False when the pointer is on another screen; the root coordinates are still
    // those of that screen, where relative motion goes too.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                  &windowY, &modifiers);
    return PointerLocation{static_cast<double>(rootX), static_cast<double>(rootY)};
}

void XTestPointerSink::sendButton(Display* display, unsigned int xButton, bool press) {
    // The last argument is a delay in milliseconds; CurrentTime is 0, so the server acts without
    // waiting.
    XTestFakeButtonEvent(display, xButton, press ? True : False, CurrentTime);
}

// The sign picks the button and the size the number of clicks: -3 sends three press and release
// pairs of negativeButton, 0 sends nothing.
void XTestPointerSink::sendWheelSteps(Display* display, std::int32_t steps,
                                      unsigned int positiveButton, unsigned int negativeButton) {
    const unsigned int xButton = steps > 0 ? positiveButton : negativeButton;
    for (std::int32_t step = 0; step < std::abs(steps); ++step) {
        sendButton(display, xButton, true);
        sendButton(display, xButton, false);
    }
}

}  // namespace nimbletrace
