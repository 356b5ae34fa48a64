// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/pointer/CursorController.hpp"

#include <cmath>

namespace nimbletrace {

namespace {

using Kind = InputMessage::Kind;

/// The wire's secondary button; every other value means the primary one.
constexpr std::int64_t secondaryButtonNumber = 1;

PointerButton buttonOf(const InputMessage& message) {
    return message.button == secondaryButtonNumber ? PointerButton::right : PointerButton::left;
}

/// A pixel amount as the sink takes it, truncated toward zero; nothing when it is not finite or
/// does not fit an int32. Such amounts never pass message validation; should one come anyway, the
/// scroll is dropped rather than clamped, because a clamped amount of two billion pixels would
/// still flood the sink with wheel steps.
std::optional<std::int32_t> wheelAmount(double pixels) {
    // Exclusive bounds: every double strictly between them truncates into the int32 range.
    constexpr double belowMinimum = -2147483649.0;
    constexpr double aboveMaximum = 2147483648.0;
    if (!(pixels > belowMinimum && pixels < aboveMaximum)) {
        return std::nullopt;  // also NaN
    }
    return static_cast<std::int32_t>(std::trunc(pixels));
}

}  // namespace

CursorController::CursorController(PointerSink& sink) : sink_(sink) {}

void CursorController::handle(const InputMessage& message, bool invertScrolling) {
    switch (message.kind) {
        case Kind::pair:
        case Kind::resume:
        case Kind::heartbeat:
            return;
        case Kind::move:
            return move(PointerDelta{message.dx, message.dy});
        case Kind::click:
            return click(buttonOf(message));
        case Kind::scroll: {
            const double factor = invertScrolling ? -1.0 : 1.0;
            return postScroll(message.dx * factor, message.dy * factor);
        }
        case Kind::mouseDown:
            return press(buttonOf(message));
        case Kind::mouseUp:
            return release(buttonOf(message));
    }
}

void CursorController::move(PointerDelta delta) {
    if (const auto location = sink_.currentLocation()) {
        sink_.move(PointerLocation{location->x + delta.dx, location->y + delta.dy}, delta);
    }
}

void CursorController::click(PointerButton button) {
    // Each half reads the location on its own, so a failed read skips only that half.
    press(button);
    release(button);
}

void CursorController::press(PointerButton button) {
    if (sink_.currentLocation()) {
        sink_.press(button);
        pressedButtons_.insert(button);
    }
}

void CursorController::release(PointerButton button) {
    // A release without a matching press is posted all the same: the desktop may hold the button
    // from before this controller knew of it.
    if (sink_.currentLocation()) {
        sink_.release(button);
        pressedButtons_.erase(button);
    }
}

void CursorController::releasePressedButtons() {
    const auto pressed = pressedButtons_;  // release() edits the set
    for (const auto button : pressed) {
        release(button);
    }
}

void CursorController::postScroll(double x, double y) {
    // The sink scrolls up (left) for a positive amount, while a positive delta asks for down
    // (right): the amounts are the deltas negated.
    const auto vertical = wheelAmount(-y);
    const auto horizontal = wheelAmount(-x);
    if (vertical && horizontal) {
        sink_.scroll(*vertical, *horizontal);
    }
}

}  // namespace nimbletrace
