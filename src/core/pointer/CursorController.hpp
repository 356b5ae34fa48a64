// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "core/protocol/InputMessage.hpp"
#include "ports/PointerSink.hpp"

namespace nimbletrace {

/// Turns one accepted input message into pointer events: a relative move (a drag while a button
/// is pressed), a click, a button press or release, or a two-axis pixel scroll. The service owns
/// one and calls it on the main thread for the authorised session's input only.
///
/// It remembers every button it pressed and has not released, so that whoever ends a session or
/// the receiver can release them all: a controller that vanishes mid-drag must not leave a button
/// down on the desktop.
class CursorController {
  public:
    explicit CursorController(PointerSink& sink);

    /// Acts on one message; `invertScrolling` flips both scroll axes. Kinds that carry no input
    /// (pair, resume, heartbeat) do nothing. A move, press or release whose pointer location
    /// cannot be read posts nothing and leaves the pressed buttons as they were: the desktop is
    /// out of reach for that step.
    void handle(const InputMessage& message, bool invertScrolling);

    /// Releases every button this controller pressed and has not released, each as its own step
    /// (a button whose release cannot be posted stays pressed here, for a later attempt).
    void releasePressedButtons();

    /// The buttons this controller pressed and has not released since.
    const std::set<PointerButton>& pressedButtons() const { return pressedButtons_; }

  private:
    void move(PointerDelta delta);
    void click(PointerButton button);
    void press(PointerButton button);
    void release(PointerButton button);
    void postScroll(double x, double y);

    PointerSink& sink_;
    std::set<PointerButton> pressedButtons_;
};

}  // namespace nimbletrace
