#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <variant>
#include <vector>

#include "ports/PointerSink.hpp"

namespace nimbletrace::testing {

/// A PointerSink that posts nothing and records every call, in order.
class RecordingPointerSink : public PointerSink {
  public:
    struct MouseEvent {
        MouseEventType type;
        PointerLocation location;
        MouseButton button;
        bool operator==(const MouseEvent&) const = default;
    };

    struct PixelScroll {
        std::int32_t vertical;
        std::int32_t horizontal;
        bool operator==(const PixelScroll&) const = default;
    };

    using Call = std::variant<MouseEvent, PixelScroll>;

    /// What currentLocation() answers; nothing makes every read fail.
    std::optional<PointerLocation> location = PointerLocation{400.0, 300.0};

    /// Answers for the next reads, in order, before `location` is used again; a nothing in it
    /// fails that one read.
    std::deque<std::optional<PointerLocation>> scriptedLocations;

    /// Every postMouseEvent and postPixelScroll, in order.
    std::vector<Call> calls;

    /// How often currentLocation() was asked, failed reads included.
    int locationReads = 0;

    std::optional<PointerLocation> currentLocation() override;
    void postMouseEvent(MouseEventType type, PointerLocation location, MouseButton button) override;
    void postPixelScroll(std::int32_t vertical, std::int32_t horizontal) override;
};

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::MouseEvent& event);
std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::PixelScroll& scroll);

}  // namespace nimbletrace::testing
