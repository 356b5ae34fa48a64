// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "adapters/x11/WheelStepAccumulator.hpp"
#include "ports/PointerSink.hpp"

// Xlib's connection type, named without including Xlib.h (see XTestDisplay.hpp).
struct _XDisplay;

namespace nimbletrace {

class XTestDisplayOwner;

/// Posts pointer events to an X server through the XTEST extension: motion relative to where
/// the pointer is, the core buttons 1 to 3, and wheel steps as buttons 4 to 7.
///
/// Motion goes as XTest's relative motion, which the server adds to wherever the pointer really
/// is at that moment, unaccelerated. So a move needs no round trip to learn the pointer's
/// position first, and when the user moves the physical mouse (or another client moves the
/// pointer) between two moves, both motions count in full.
///
/// X places the pointer on whole pixels, while the controller moves it by fractions. The sink
/// keeps its own account of the pointer's location: read from the server once per connection,
/// then moved to every target it posts, fraction included. It reports that account as the
/// current location, and a move to a target posts the whole pixels between the account and the
/// target; so targets computed as "current location + delta" keep their fractions and many small
/// moves add up exactly. The account follows only the sink's own motion: after the user moved
/// the mouse, or the server held the pointer at a screen edge, it differs from the server's
/// position by that much, which changes nothing about where relative motion lands.
///
/// Every call takes the connection from the display owner it shares with the pointer permission,
/// so a server that went away and came back is reached again on the next event; while none
/// answers, the location cannot be read and events go nowhere. Reading the location reads what
/// the server sent without waiting: a server that went away shows as the end of its input, so
/// the loss is noticed before an event is posted into the dead connection.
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
    /// The connection to post on; nullptr while no server can be reached.
    _XDisplay* postingConnection();
    std::optional<PointerLocation> accountedLocation();
    static std::optional<PointerLocation> serverLocation(_XDisplay* display);
    bool accountIsCurrent() const;
    static void sendButton(_XDisplay* display, unsigned int xButton, bool press);
    static void sendWheelSteps(_XDisplay* display, std::int32_t steps, unsigned int positiveButton,
                               unsigned int negativeButton);

    std::shared_ptr<XTestDisplayOwner> display_;
    std::optional<PointerLocation> account_;
    std::uint64_t accountConnection_ = 0;  // the display owner's count when the account was read
    WheelStepAccumulator verticalWheel_;
    WheelStepAccumulator horizontalWheel_;
};

}  // namespace nimbletrace
