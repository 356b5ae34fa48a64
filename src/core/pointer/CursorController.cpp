// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/pointer/CursorController.hpp"

namespace nimbletrace {

namespace {

using Kind = InputMessage::Kind;

/// The wire's secondary button; every other value means the primary one.
constexpr std::int64_t secondaryButtonNumber = 1;

PointerButton buttonOf(const InputMessage& message) {
    return message.button == secondaryButtonNumber ? PointerButton::right : PointerButton::left;
}

bool isPointerInput(Kind kind) {
    return kind != Kind::pair && kind != Kind::resume && kind != Kind::heartbeat;
}

}  // namespace

CursorController::CursorController(PointerSink& sink, Scheduler& scheduler)
    : sink_(sink), scheduler_(scheduler) {}

void CursorController::handle(const InputMessage& message, bool invertScrolling) {
    if (isPointerInput(message.kind) && message.kind != Kind::scroll) {
        endScrollSeries();  // the finger that scrolled is doing something else now
    }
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
    sink_.move(delta);
}

void CursorController::click(PointerButton button) {
    // Each half is its own step, so a release that cannot be posted leaves the button pressed.
    press(button);
    release(button);
}

void CursorController::press(PointerButton button) {
    if (sink_.press(button)) {
        pressedButtons_.insert(button);
    }
}

void CursorController::release(PointerButton button) {
    // A release without a matching press is posted all the same: the desktop may hold the button
    // from before this controller knew of it.
    if (sink_.release(button)) {
        pressedButtons_.erase(button);
    }
}

void CursorController::releasePressedButtons() {
    const auto pressed = pressedButtons_;  // release() edits the set
    for (const auto button : pressed) {
        release(button);
    }
}

void CursorController::endSession() {
    endScrollSeries();
    horizontalScroll_.reset();
    verticalScroll_.reset();
    releasePressedButtons();
}

void CursorController::postScroll(double dx, double dy) {
    // Both axes or neither: a message with one amount out of range is dropped whole, and the
    // other axis's fraction is kept as it was.
    ScrollCarry horizontal = horizontalScroll_;
    ScrollCarry vertical = verticalScroll_;
    const auto wholeX = horizontal.add(dx);
    const auto wholeY = vertical.add(dy);
    if (!wholeX || !wholeY) {
        return;
    }
    horizontalScroll_ = horizontal;
    verticalScroll_ = vertical;
    // Posted even when both are 0: a backend with a finer grid than whole pixels has none, but
    // the series is open and its end must come.
    sink_.scroll(ScrollAmount{*wholeX, *wholeY});
    scrollSeriesEnd_ = scheduler_.runAfter(scrollSeriesEndSeconds, [this] { endScrollSeries(); });
}

void CursorController::endScrollSeries() {
    if (scrollSeriesEnd_) {
        scrollSeriesEnd_.reset();
        sink_.endScroll();
    }
}

}  // namespace nimbletrace
