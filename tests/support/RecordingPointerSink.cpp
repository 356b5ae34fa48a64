// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "support/RecordingPointerSink.hpp"

namespace nimbletrace {

// Keeps a list of the pointer calls that got through and turns its entries into readable text. A
// call first asks whether the desktop can be reached and is appended to `calls` only if so.
// Presses and releases take that answer from `scriptedReach` while it has entries, then from
// `reachable`; moves and scrolls use `reachable` alone. The stream operators print the recorded
// entries.
std::ostream& operator<<(std::ostream& stream, PointerButton button) {
    switch (button) {
        case PointerButton::left:
            return stream << "left";
        case PointerButton::right:
            return stream << "right";
        case PointerButton::middle:
            return stream << "middle";
    }
    // Reached only by a value outside the three names; 7 cast to PointerButton prints "button 7".
    return stream << "button " << static_cast<int>(button);
}

std::ostream& operator<<(std::ostream& stream, const ScrollAmount& scroll) {
    return stream << "Scroll{dx " << scroll.dx << ", dy " << scroll.dy << "}";
}

}  // namespace nimbletrace

namespace nimbletrace::testing {

bool RecordingPointerSink::reaches() {
    return reachable;
}

// Uses up one scripted answer per call, so press() and release() each ask exactly once. With
// {false, true} scripted, a press fails unrecorded, the release after it is recorded, and the next
// call follows `reachable`.
bool RecordingPointerSink::nextButtonReaches() {
    if (scriptedReach.empty()) {
        return reachable;
    }
    const bool scripted = scriptedReach.front();
    scriptedReach.pop_front();
    return scripted;
}

void RecordingPointerSink::move(PointerDelta delta) {
    if (reaches()) {
        calls.emplace_back(Move{delta});
    }
}

bool RecordingPointerSink::press(PointerButton button) {
    if (!nextButtonReaches()) {
        return false;
    }
    calls.emplace_back(Press{button});
    return true;
}

bool RecordingPointerSink::release(PointerButton button) {
    if (!nextButtonReaches()) {
        return false;
    }
    calls.emplace_back(Release{button});
    return true;
}

void RecordingPointerSink::scroll(ScrollAmount amount) {
    if (reaches()) {
        // Scroll is an alias of ScrollAmount, so the amount goes into the variant without a
        // wrapper.
        calls.emplace_back(amount);
    }
}

void RecordingPointerSink::endScroll() {
    if (reaches()) {
        calls.emplace_back(EndScroll{});
    }
}

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Move& move) {
    return stream << "Move{by (" << move.delta.dx << ", " << move.delta.dy << ")}";
}

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Press& press) {
    return stream << "Press{" << press.button << "}";
}

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Release& release) {
    return stream << "Release{" << release.button << "}";
}

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::EndScroll&) {
    return stream << "EndScroll";
}

}  // namespace nimbletrace::testing
