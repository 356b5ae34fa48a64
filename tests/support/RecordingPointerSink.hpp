// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <variant>
#include <vector>

#include "ports/PointerSink.hpp"

namespace nimbletrace {

/// Names the button in test failure messages.
std::ostream& operator<<(std::ostream& stream, PointerButton button);

}  // namespace nimbletrace

namespace nimbletrace::testing {

/// A PointerSink that posts nothing and records every call, in order.
class RecordingPointerSink : public PointerSink {
  public:
    struct Move {
        PointerLocation target;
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

    struct Scroll {
        std::int32_t vertical;
        std::int32_t horizontal;
        bool operator==(const Scroll&) const = default;
    };

    using Call = std::variant<Move, Press, Release, Scroll>;

    /// What currentLocation() answers; nothing makes every read fail.
    std::optional<PointerLocation> location = PointerLocation{400.0, 300.0};

    /// Answers for the next reads, in order, before `location` is used again; a nothing in it
    /// fails that one read.
    std::deque<std::optional<PointerLocation>> scriptedLocations;

    /// Every posting call, in order.
    std::vector<Call> calls;

    /// How often currentLocation() was asked, failed reads included.
    int locationReads = 0;

    std::optional<PointerLocation> currentLocation() override;
    void move(PointerLocation target, PointerDelta delta) override;
    void press(PointerButton button) override;
    void release(PointerButton button) override;
    void scroll(std::int32_t vertical, std::int32_t horizontal) override;
};

std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Move& move);
std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Press& press);
std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Release& release);
std::ostream& operator<<(std::ostream& stream, const RecordingPointerSink::Scroll& scroll);

}  // namespace nimbletrace::testing
