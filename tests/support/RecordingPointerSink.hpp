// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <deque>
#include <ostream>
#include <variant>
#include <vector>

#include "ports/PointerSink.hpp"

namespace nimbletrace {

/// Names the button in test failure messages.
std::ostream& operator<<(std::ostream& stream, PointerButton button);
std::ostream& operator<<(std::ostream& stream, const ScrollAmount& scroll);

}  // namespace nimbletrace

namespace nimbletrace::testing {

/// A PointerSink that posts nothing and records every call that reached the desktop, in order.
class RecordingPointerSink : public PointerSink {
  public:
    struct Move {
        PointerDelta delta;
        bool operator==(const Move&) const = default;
    };

    struct Press {
        PointerButton button;
        bool operator==(const Press&) const = default;
    };

    struct Release {
        PointerButton button;
        bool operator==(const Release&) const = default;
    };

    using Scroll = ScrollAmount;

    struct EndScroll {
        bool operator==(const EndScroll&) const = default;
    };

    using Call = std::variant<Move, Press, Release, Scroll, EndScroll>;

    /// Whether the desktop can be reached; while it cannot, nothing is posted or recorded and
    /// presses and releases answer false.
    bool reachable = true;

    /// Answers for the next presses and releases, in order, before `reachable` is used again; a
    /// false in it fails that one.
    std::deque<bool> scriptedReach;

    /// Every posted call, in order.
    std::vector<Call> calls;

    void move(PointerDelta delta) override;
    bool press(PointerButton button) override;
    bool release(PointerButton button) override;
    void scroll(ScrollAmount amount) override;
    void endScroll() override;

  private:
    bool reaches();
    bool nextButtonReaches();
};

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Move& move);
std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Press& press);
std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Release& release);
std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::EndScroll& end);

}  // namespace nimbletrace::testing
