// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <memory>

#include "adapters/pointer/x11/WheelStepCarry.hpp"
#include "ports/PointerSink.hpp"

namespace nimbletrace {

class XTestDisplay;
class XTestDisplayOwner;

/// Posts pointer events to an X server through the XTEST extension: motion relative to where
/// the pointer is, the core buttons 1 to 3, and wheel steps as buttons 4 to 7.
///
/// Motion goes as XTest's relative motion, which the server adds to wherever the pointer really
/// is at that moment, unaccelerated, and holds at the screen's edges itself. So a move needs no
/// round trip to learn the pointer's position first, and whatever else moves the pointer between
/// two moves (the physical mouse, warps and motion by other clients, pushes against an edge),
/// both motions count in full.
///
/// Moves come in display points and X places the pointer on whole device pixels: each move is
/// the desktop's scale (Xft.dpi, see XftDpiScale) times its points, and the sink keeps the
/// fraction of a pixel not posted yet, so many small moves add up exactly. Scroll is not scaled:
/// a wheel step scrolls some lines of text, which the toolkits draw at the desktop's scale, so
/// a step already is the same number of points at every scale (see WheelStepCarry). X has no
/// event for the end of a scroll; endScroll() sends nothing.
///
/// Every call takes the connection from the display owner it shares with the pointer permission,
/// so a server that went away and came back is reached again on the next event; while none
/// answers, events go nowhere and presses and releases say so. Before a button is posted the
/// connection is checked without waiting: a server that went away shows as the end of its
/// input, so the loss is noticed before an event is posted into the dead connection. Nothing
/// waits for a server that does not read: its events wait in the connection (XTestDisplay).
///
/// Main thread only, like the core that calls it.
class XTestPointerSink final : public PointerSink {
  public:
    /// A sink with a display owner of its own, connected to `displayName` (nullptr: the one
    /// $DISPLAY names); nullptr when the display cannot be opened or does not offer XTEST.
    static std::unique_ptr<XTestPointerSink> open(const char* displayName = nullptr);

    /// Posts on `display`'s connection, whether or not it can be reached now.
    explicit XTestPointerSink(std::shared_ptr<XTestDisplayOwner> display);
    ~XTestPointerSink() override;

    void move(PointerDelta delta) override;
    bool press(PointerButton button) override;
    bool release(PointerButton button) override;
    void scroll(ScrollAmount amount) override;
    void endScroll() override {}

  private:
    XTestDisplay* liveDisplay();
    bool postButton(PointerButton button, bool press);
    static void sendWheelSteps(XTestDisplay& display, std::int32_t steps,
                               unsigned int positiveButton, unsigned int negativeButton);

    std::shared_ptr<XTestDisplayOwner> display_;
    std::uint64_t carriedConnection_ = 0;  // the display owner's count the fractions belong to
    double carriedX_ = 0.0;                // the fraction of a pixel not posted yet
    double carriedY_ = 0.0;
    WheelStepCarry verticalWheel_;
    WheelStepCarry horizontalWheel_;
};

}  // namespace nimbletrace
