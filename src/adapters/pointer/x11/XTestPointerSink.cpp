// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/XTestPointerSink.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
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

void XTestPointerSink::move(PointerDelta delta) {
    if (!std::isfinite(delta.dx) || !std::isfinite(delta.dy)) {
        return;
    }
    // Reads what the server sent meanwhile (a changed scale among it) and notices a lost server.
    XTestDisplay* connection = liveDisplay();
    if (connection == nullptr) {
        return;
    }
    if (carriedConnection_ != display_->connectionCount()) {
        // A new connection: the fractions carried belong to the old server's pointer.
        carriedConnection_ = display_->connectionCount();
        carriedX_ = 0.0;
        carriedY_ = 0.0;
    }
    const double scale = connection->desktopScale();
    const std::int64_t stepX = wholePixels(carriedX_, delta.dx * scale);
    const std::int64_t stepY = wholePixels(carriedY_, delta.dy * scale);
    if (stepX != 0 || stepY != 0) {
        connection->postRelativeMotion(stepX, stepY);
    }
}

bool XTestPointerSink::press(PointerButton button) {
    return postButton(button, true);
}

bool XTestPointerSink::release(PointerButton button) {
    return postButton(button, false);
}

bool XTestPointerSink::postButton(PointerButton button, bool press) {
    XTestDisplay* connection = liveDisplay();
    if (connection == nullptr) {
        return false;
    }
    connection->postButton(xButtonFor(button), press);
    return true;
}

XTestDisplay* XTestPointerSink::liveDisplay() {
    // Most often the look that finds the server gone; the second meets a new server on a new
    // connection, so the first event after a server restart already reaches it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        XTestDisplay* connection = display_->display();
        if (connection == nullptr) {
            return nullptr;
        }
        if (connection->isStillConnected()) {
            return connection;
        }
    }
    return nullptr;
}

// Positive amounts scroll down and right: X's buttons 5 and 7.
void XTestPointerSink::scroll(ScrollAmount amount) {
    if (XTestDisplay* display = display_->display()) {
        sendWheelSteps(*display, verticalWheel_.add(amount.dy), wheelDownXButton, wheelUpXButton);
        sendWheelSteps(*display, horizontalWheel_.add(amount.dx), wheelRightXButton,
                       wheelLeftXButton);
    }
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
