// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "support/RecordingPointerSink.hpp"

namespace nimbletrace {

std::ostream& operator<<(std::ostream& stream, PointerButton button) {
    switch (button) {
        case PointerButton::left:
            return stream << "left";
        case PointerButton::right:
            return stream << "right";
        case PointerButton::middle:
            return stream << "middle";
    }
    return stream << "button " << static_cast<int>(button);
}

}  // namespace nimbletrace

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

void RecordingPointerSink::move(PointerLocation target, PointerDelta delta) {
    calls.emplace_back(Move{target, delta});
}

void RecordingPointerSink::press(PointerButton button) {
    calls.emplace_back(Press{button});
}

void RecordingPointerSink::release(PointerButton button) {
    calls.emplace_back(Release{button});
}

void RecordingPointerSink::scroll(std::int32_t vertical, std::int32_t horizontal) {
    calls.emplace_back(Scroll{vertical, horizontal});
}

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Move& move) {
    return stream << "Move{to (" << move.target.x << ", " << move.target.y << "), by ("
                  << move.delta.dx << ", " << move.delta.dy << ")}";
}

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Press& press) {
    return stream << "Press{" << press.button << "}";
}

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Release& release) {
    return stream << "Release{" << release.button << "}";
}

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Scroll& scroll) {
    return stream << "Scroll{vertical " << scroll.vertical << ", horizontal " << scroll.horizontal
                  << "}";
}

}  // namespace nimbletrace::testing
