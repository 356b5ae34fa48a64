// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>
#include <set>

#include "core/pointer/ScrollCarry.hpp"
#include "core/protocol/InputMessage.hpp"
#include "ports/PointerSink.hpp"
#include "ports/Scheduler.hpp"

namespace nimbletrace {

/// Turns one accepted input message into pointer events: a relative move (a drag while a button
/// is pressed), a click, a button press or release, or a two-axis pixel scroll. The service owns
/// one and calls it on the main thread for the authorised session's input only.
///
/// It remembers every button it pressed and has not released, so that whoever ends a session or
/// the receiver can release them all: a controller that vanishes mid-drag must not leave a button
/// down on the desktop.
///
/// Scroll goes to the sink in whole pixels with each axis's fraction carried (see ScrollCarry),
/// and a series of scrolls is ended for the sink once the finger has evidently lifted: after
/// `scrollSeriesEndSeconds` without a scroll, or at once when other input comes.
class CursorController {
  public:
    /// libinput ends a two-finger scroll when the fingers lift (a scroll of 0 on each axis, which
    /// Wayland passes on as axis_stop and the toolkits take as the start of kinetic scrolling);
    /// fingers that rest on the pad send nothing and end nothing. The phone never says when the
    /// finger lifts, so a pause stands in for it: a moving finger sends a scroll every frame (8
    /// to 17 ms at 60 to 120 Hz), so 200 ms is a dozen frames or more without motion, past the
    /// longest hiccup of a busy phone or network, while the toolkits still measure the fling from
    /// the last tenth of a second or so of scrolling, so kinetic scrolling starts at the speed
    /// the finger had.
    static constexpr double scrollSeriesEndSeconds = 0.2;

    CursorController(PointerSink& sink, Scheduler& scheduler);

    /// Acts on one message; `invertScrolling` flips both scroll axes. Kinds that carry no input
    /// (pair, resume, heartbeat) do nothing. A press or release that does not reach the desktop
    /// leaves the pressed buttons as they were.
    void handle(const InputMessage& message, bool invertScrolling);

    /// Releases every button this controller pressed and has not released, each as its own step
    /// (a button whose release cannot be posted stays pressed here, for a later attempt).
    void releasePressedButtons();

    /// The session whose input this was ended: its scroll series ends, the fractions it carried
    /// are dropped, and its buttons are released.
    void endSession();

    /// The buttons this controller pressed and has not released since.
    const std::set<PointerButton>& pressedButtons() const { return pressedButtons_; }

  private:
    void move(PointerDelta delta);
    void click(PointerButton button);
    void press(PointerButton button);
    void release(PointerButton button);
    void postScroll(double dx, double dy);
    void endScrollSeries();

    PointerSink& sink_;
    Scheduler& scheduler_;
    std::set<PointerButton> pressedButtons_;
    ScrollCarry horizontalScroll_;
    ScrollCarry verticalScroll_;
    std::unique_ptr<CancellableTask> scrollSeriesEnd_;  // set while a series is open
};

}  // namespace nimbletrace
