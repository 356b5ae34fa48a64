// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/XTestPointerSink.hpp"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "adapters/pointer/x11/XTestDisplay.hpp"
#include "adapters/pointer/x11/XTestDisplayOwner.hpp"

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

// Steps past this are cut to it before they reach 64-bit arithmetic; the display holds motion
// at the protocol's limit anyway, far past every screen edge.
constexpr double longestStep = 1e15;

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

/// The whole pixels by which `delta` moves a position that sits `carried` off its pixel's
/// centre, leaving the new offset in `carried`. Rounds to the nearest pixel, halves up, the same
/// at every position, so the pixels posted over many moves are those of their summed deltas.
std::int64_t wholePixels(double& carried, double delta) {
    const double reached = carried + delta;
    const double whole = std::floor(reached + 0.5);
    carried = reached - whole;
    return static_cast<std::int64_t>(std::clamp(whole, -longestStep, longestStep));
}

}  // namespace

std::unique_ptr<XTestPointerSink> XTestPointerSink::open(const char* displayName) {
    auto display = std::make_shared<XTestDisplayOwner>(
        displayName != nullptr ? std::optional<std::string>(displayName) : std::nullopt);
    if (display->display() == nullptr) {
        return nullptr;
    }
    return std::make_unique<XTestPointerSink>(std::move(display));
}

XTestPointerSink::XTestPointerSink(std::shared_ptr<XTestDisplayOwner> display)
    : display_(std::move(display)) {}

XTestPointerSink::~XTestPointerSink() = default;

std::optional<PointerLocation> XTestPointerSink::currentLocation() {
    if (auto location = reportedLocation()) {
        return location;
    }
    // Most often the read that finds the server gone; the retry meets a new server on a new
    // connection, so the first event after a server restart already reaches it.
    return reportedLocation();
}

void XTestPointerSink::move(PointerLocation, PointerDelta delta) {
    if (!std::isfinite(delta.dx) || !std::isfinite(delta.dy)) {
        return;
    }
    XTestDisplay* connection = display_->display();
    if (connection == nullptr || connection->isLost()) {
        return;
    }
    const std::int64_t stepX = wholePixels(carriedX_, delta.dx);
    const std::int64_t stepY = wholePixels(carriedY_, delta.dy);
    if (location_) {
        Display* display = connection->handle();
        const double right = DisplayWidth(display, DefaultScreen(display)) - 1;
        const double bottom = DisplayHeight(display, DefaultScreen(display)) - 1;
        location_ = PointerLocation{std::clamp(location_->x + delta.dx, 0.0, right),
                                    std::clamp(location_->y + delta.dy, 0.0, bottom)};
    }
    if (stepX != 0 || stepY != 0) {
        connection->postRelativeMotion(stepX, stepY);
    }
}

void XTestPointerSink::press(PointerButton button) {
    if (XTestDisplay* display = display_->display()) {
        display->postButton(xButtonFor(button), true);
    }
}

void XTestPointerSink::release(PointerButton button) {
    if (XTestDisplay* display = display_->display()) {
        display->postButton(xButtonFor(button), false);
    }
}

void XTestPointerSink::scroll(std::int32_t vertical, std::int32_t horizontal) {
    if (XTestDisplay* display = display_->display()) {
        sendWheelSteps(*display, verticalWheel_.add(vertical), wheelUpXButton, wheelDownXButton);
        sendWheelSteps(*display, horizontalWheel_.add(horizontal), wheelLeftXButton,
                       wheelRightXButton);
    }
}

bool XTestPointerSink::locationIsCurrent() const {
    return location_ && locationConnection_ == display_->connectionCount();
}

std::optional<PointerLocation> XTestPointerSink::reportedLocation() {
    XTestDisplay* connection = display_->display();
    if (connection == nullptr) {
        return std::nullopt;
    }
    if (locationIsCurrent()) {
        return connection->isStillConnected() ? location_ : std::nullopt;
    }
    // A new connection: the fractions carried belong to the old server's pointer.
    carriedX_ = 0.0;
    carriedY_ = 0.0;
    location_ = serverLocation(connection->handle());
    if (connection->isLost()) {
        location_.reset();
    }
    locationConnection_ = display_->connectionCount();
    return location_;
}

PointerLocation XTestPointerSink::serverLocation(Display* display) {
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

void XTestPointerSink::sendWheelSteps(XTestDisplay& display, std::int32_t steps,
                                      unsigned int positiveButton, unsigned int negativeButton) {
    const unsigned int xButton = steps > 0 ? positiveButton : negativeButton;
    for (std::int32_t step = 0; step < std::abs(steps); ++step) {
        display.postButton(xButton, true);
        display.postButton(xButton, false);
    }
}

}  // namespace nimbletrace
