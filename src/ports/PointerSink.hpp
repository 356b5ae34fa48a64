#pragma once

#include <cstdint>
#include <optional>

namespace nimbletrace {

struct PointerLocation {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const PointerLocation&) const = default;
};

enum class MouseButton : std::uint8_t { left = 0, right = 1, center = 2 };

/// Mouse event types, numbered as the controller protocol's reference platform numbers them.
enum class MouseEventType : std::uint8_t {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
};

/// Where synthetic pointer events go.
class PointerSink {
  public:
    virtual ~PointerSink() = default;

    /// The pointer's location in global display coordinates, or nothing when it cannot be read.
    virtual std::optional<PointerLocation> currentLocation() = 0;

    /// Posts one mouse event of `type` with `button` at `location`.
    virtual void postMouseEvent(MouseEventType type, PointerLocation location,
                                MouseButton button) = 0;

    /// Posts one scroll of pixel amounts; positive vertical scrolls up, positive horizontal left.
    virtual void postPixelScroll(std::int32_t vertical, std::int32_t horizontal) = 0;
};

}  // namespace nimbletrace
