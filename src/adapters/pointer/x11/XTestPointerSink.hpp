// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "adapters/pointer/x11/WheelStepCarry.hpp"
#include "ports/PointerSink.hpp"

// Xlib's connection type, named without including Xlib.h (see XTestDisplay.hpp).
struct _XDisplay;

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
/// X places the pointer on whole pixels, while the controller moves it by fractions. The only
/// account the sink keeps for motion is the fraction of a pixel not posted yet: each move posts
/// the whole pixels that the fraction and the move's delta reach, rounded to the nearest, so
/// many small moves add up exactly. Nothing about where the pointer is enters the motion posted.
///
/// The location the sink reports is read from the server once per connection and moved by the
/// sink's own motion, held on the root window: where the pointer would be if nothing else moved
/// it. The cursor controller only adds deltas to it; motion never depends on it.
///
/// Every call takes the connection from the display owner it shares with the pointer permission,
/// so a server that went away and came back is reached again on the next event; while none
/// answers, the location cannot be read and events go nowhere. Reading the location reads what
/// the server sent without waiting: a server that went away shows as the end of its input, so
/// the loss is noticed before an event is posted into the dead connection. Nothing waits for a
/// server that does not read: its events wait in the connection (XTestDisplay).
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

    std::optional<PointerLocation> currentLocation() override;
    void move(PointerLocation target, PointerDelta delta) override;
    void press(PointerButton button) override;
    void release(PointerButton button) override;
    void scroll(std::int32_t vertical, std::int32_t horizontal) override;

  private:
    std::optional<PointerLocation> reportedLocation();
    static PointerLocation serverLocation(_XDisplay* display);
    bool locationIsCurrent() const;
    static void sendWheelSteps(XTestDisplay& display, std::int32_t steps,
                               unsigned int positiveButton, unsigned int negativeButton);

    std::shared_ptr<XTestDisplayOwner> display_;
    std::optional<PointerLocation> location_;
    std::uint64_t locationConnection_ = 0;  // the display owner's count when it was read
    double carriedX_ = 0.0;                 // the fraction of a pixel not posted yet
    double carriedY_ = 0.0;
    WheelStepCarry verticalWheel_;
    WheelStepCarry horizontalWheel_;
};

}  // namespace nimbletrace
