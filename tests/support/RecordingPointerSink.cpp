#include "support/RecordingPointerSink.hpp"

namespace nimbletrace::testing {

std::optional<PointerLocation> RecordingPointerSink::currentLocation() {
    ++locationReads;
    if (!scriptedLocations.empty()) {
        const auto scripted = scriptedLocations.front();
        scriptedLocations.pop_front();
        return scripted;
    }
    return location;
}

void RecordingPointerSink::postMouseEvent(MouseEventType type, PointerLocation eventLocation,
                                          MouseButton button) {
    calls.emplace_back(MouseEvent{type, eventLocation, button});
}

void RecordingPointerSink::postPixelScroll(std::int32_t vertical, std::int32_t horizontal) {
    calls.emplace_back(PixelScroll{vertical, horizontal});
}

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::MouseEvent& event) {
    return stream << "MouseEvent{type " << static_cast<int>(event.type) << ", at ("
                  << event.location.x << ", " << event.location.y << "), button "
                  << static_cast<int>(event.button) << "}";
}

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::PixelScroll& scroll) {
    return stream << "PixelScroll{vertical " << scroll.vertical << ", horizontal "
                  << scroll.horizontal << "}";
}

}  // namespace nimbletrace::testing
