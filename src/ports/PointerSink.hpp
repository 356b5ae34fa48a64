// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>

namespace nimbletrace {

struct PointerLocation {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const PointerLocation&) const = default;
};

struct PointerDelta {
    double dx = 0.0;
    double dy = 0.0;
    bool operator==(const PointerDelta&) const = default;
};

enum class PointerButton : std::uint8_t { left, right, middle };

/// Where synthetic pointer events go: the desktop's pointer.
class PointerSink {
  public:
    virtual ~PointerSink() = default;

    /// The pointer's location in global desktop coordinates, or nothing when it cannot be read.
    /// A sink that posts relative motion may answer with its own account of the location (where
    /// it read it last plus what it posted since) rather than ask the desktop each time: the
    /// desktop adds relative motion to wherever the pointer really is.
    virtual std::optional<PointerLocation> currentLocation() = 0;

    /// Moves the pointer to `target` (current location + delta, as the cursor controller computed
    /// it); `delta` is the same motion relative, for backends that post relative motion. Motion
    /// while a button is pressed is a drag; there is no separate event for it.
    virtual void move(PointerLocation target, PointerDelta delta) = 0;

    virtual void press(PointerButton button) = 0;
    virtual void release(PointerButton button) = 0;

    /// One scroll in whole pixels; positive vertical scrolls up, positive horizontal scrolls left.
    virtual void scroll(std::int32_t vertical, std::int32_t horizontal) = 0;
};

}  // namespace nimbletrace
