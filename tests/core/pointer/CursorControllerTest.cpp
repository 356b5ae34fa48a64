// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <set>
#include <vector>

#include "core/pointer/CursorController.hpp"
#include "support/RecordingPointerSink.hpp"

namespace nimbletrace {
namespace {

using testing::RecordingPointerSink;
using Kind = InputMessage::Kind;
using Call = RecordingPointerSink::Call;
using Move = RecordingPointerSink::Move;
using Press = RecordingPointerSink::Press;
using Release = RecordingPointerSink::Release;
using Scroll = RecordingPointerSink::Scroll;
using Buttons = std::set<PointerButton>;

constexpr PointerLocation here{400.0, 300.0};

InputMessage message(Kind kind, double dx = 0.0, double dy = 0.0, std::int64_t button = 0) {
    return InputMessage{.kind = kind, .dx = dx, .dy = dy, .button = button};
}

class CursorControllerTest : public ::testing::Test {
  protected:
    void handle(const InputMessage& input, bool invertScrolling = false) {
        controller.handle(input, invertScrolling);
    }

    RecordingPointerSink sink;
    CursorController controller{sink};
};

TEST_F(CursorControllerTest, MessagesWithoutInputPostNothing) {
    for (const Kind kind : {Kind::pair, Kind::resume, Kind::heartbeat}) {
        handle(message(kind, 5, 5, 1));
    }
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(sink.locationReads, 0);
}

TEST_F(CursorControllerTest, MoveByNothingMovesToTheCurrentLocation) {
    handle(message(Kind::move));
    EXPECT_EQ(sink.calls, (std::vector<Call>{Move{here, {0, 0}}}));
}

TEST_F(CursorControllerTest, MoveAddsTheDeltasUnscaledAndUnclamped) {
    handle(message(Kind::move, -9000.5, 10000));
    EXPECT_EQ(sink.calls, (std::vector<Call>{Move{{-8600.5, 10300}, {-9000.5, 10000}}}));
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

TEST_F(CursorControllerTest, ADragPressesMovesAndReleases) {
    handle(message(Kind::mouseDown, 0, 0, 1));
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::right});
    handle(message(Kind::move, 0, -2));
    handle(message(Kind::mouseUp, 0, 0, 1));
    EXPECT_EQ(sink.calls, (std::vector<Call>{
                              Press{PointerButton::right},
                              Move{{400, 298}, {0, -2}},
                              Release{PointerButton::right},
                          }));
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

struct ClickCase {
    const char* name;
    std::int64_t button;
    PointerButton posted;
};

void PrintTo(const ClickCase& row, std::ostream* stream) {
    *stream << row.name;
}

class CursorControllerClickTest : public CursorControllerTest,
                                  public ::testing::WithParamInterface<ClickCase> {};

TEST_P(CursorControllerClickTest, PressesAndReleasesOneButton) {
    const PointerButton button = GetParam().posted;
    handle(message(Kind::click, 0, 0, GetParam().button));
    EXPECT_EQ(sink.calls, (std::vector<Call>{Press{button}, Release{button}}));
    EXPECT_EQ(sink.locationReads, 2);
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

// Only 0 and 1 pass validation; every value but 1 means the primary button regardless.
const ClickCase clickCases[] = {
    {"buttonOneIsRight", 1, PointerButton::right},
    {"buttonZeroIsLeft", 0, PointerButton::left},
    {"buttonTwoIsLeft", 2, PointerButton::left},
    {"negativeButtonIsLeft", -1, PointerButton::left},
};

INSTANTIATE_TEST_SUITE_P(Buttons, CursorControllerClickTest, ::testing::ValuesIn(clickCases),
                         [](const ::testing::TestParamInfo<ClickCase>& row) {
                             return row.param.name;
                         });

TEST_F(CursorControllerTest, EveryPressedButtonIsRememberedUntilItsOwnRelease) {
    handle(message(Kind::mouseDown, 0, 0, 0));
    handle(message(Kind::mouseDown, 0, 0, 1));
    EXPECT_EQ(controller.pressedButtons(), (Buttons{PointerButton::left, PointerButton::right}));
    handle(message(Kind::click, 0, 0, 1));  // releases right, not left
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::left});
    handle(message(Kind::mouseUp, 0, 0, 0));
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

TEST_F(CursorControllerTest, ReleaseUsesTheMessagesButtonEvenWithoutAPress) {
    handle(message(Kind::mouseUp, 0, 0, 1));
    handle(message(Kind::mouseDown, 0, 0, 0));
    handle(message(Kind::mouseUp, 0, 0, 1));
    EXPECT_EQ(sink.calls, (std::vector<Call>{
                              Release{PointerButton::right},
                              Press{PointerButton::left},
                              Release{PointerButton::right},
                          }));
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::left});
}

TEST_F(CursorControllerTest, StepsWhoseLocationCannotBeReadDoNothing) {
    handle(message(Kind::mouseDown, 0, 0, 0));
    sink.calls.clear();
    sink.location = std::nullopt;
    handle(message(Kind::move, 5, 5));
    handle(message(Kind::mouseUp, 0, 0, 0));
    handle(message(Kind::click, 0, 0, 1));
    handle(message(Kind::mouseDown, 0, 0, 1));
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::left});  // nothing changed it
}

TEST_F(CursorControllerTest, ClickSkipsOnlyTheHalfWhoseLocationReadFails) {
    sink.scriptedLocations = {std::nullopt};
    handle(message(Kind::click, 0, 0, 0));
    EXPECT_EQ(sink.calls, (std::vector<Call>{Release{PointerButton::left}}));
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

TEST_F(CursorControllerTest, ClickWhoseReleaseCannotBeReadLeavesTheButtonPressed) {
    sink.scriptedLocations = {here, std::nullopt};
    handle(message(Kind::click, 0, 0, 1));
    EXPECT_EQ(sink.calls, (std::vector<Call>{Press{PointerButton::right}}));
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::right});
}

TEST_F(CursorControllerTest, ReleasingThePressedButtonsReleasesEachOnce) {
    controller.releasePressedButtons();
    EXPECT_TRUE(sink.calls.empty()) << "released a button that was never pressed";

    handle(message(Kind::mouseDown, 0, 0, 0));
    handle(message(Kind::mouseDown, 0, 0, 1));
    sink.calls.clear();
    controller.releasePressedButtons();
    controller.releasePressedButtons();
    EXPECT_EQ(sink.calls,
              (std::vector<Call>{Release{PointerButton::left}, Release{PointerButton::right}}));
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

TEST_F(CursorControllerTest, AButtonWhoseReleaseCannotBePostedIsReleasedAtTheNextAttempt) {
    handle(message(Kind::mouseDown, 0, 0, 0));
    handle(message(Kind::mouseDown, 0, 0, 1));
    sink.calls.clear();
    sink.scriptedLocations = {std::nullopt, here};
    controller.releasePressedButtons();
    EXPECT_EQ(sink.calls, (std::vector<Call>{Release{PointerButton::right}}));
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::left});

    controller.releasePressedButtons();
    EXPECT_EQ(sink.calls.back(), Call{Release{PointerButton::left}});
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

struct ScrollCase {
    const char* name;
    double dx;
    double dy;
    bool invert;
    std::vector<Call> expected;
};

void PrintTo(const ScrollCase& row, std::ostream* stream) {
    *stream << row.name;
}

class CursorControllerScrollTest : public CursorControllerTest,
                                   public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(CursorControllerScrollTest, PostsNegatedTruncatedPixelAmounts) {
    handle(message(Kind::scroll, GetParam().dx, GetParam().dy), GetParam().invert);
    EXPECT_EQ(sink.calls, GetParam().expected);
    EXPECT_EQ(sink.locationReads, 0);
}

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

// clang-format off
const ScrollCase scrollCases[] = {
    {"downIsNegativeVertical", 0, 3.7, false, {Scroll{-3, 0}}},
    {"invertedDownIsPositiveVertical", 0, 3.7, true, {Scroll{3, 0}}},
    {"rightIsNegativeHorizontal", 12.9, 0, false, {Scroll{0, -12}}},
    {"invertedRightIsPositiveHorizontal", 12.9, 0, true, {Scroll{0, 12}}},
    {"bothAxesAtOnce", -2.5, 7.99, false, {Scroll{-7, 2}}},
    {"fractionTruncatesToZeroAndStillPosts", 0, -0.4, false, {Scroll{0, 0}}},
    {"validityLimitsPost", 10000, -10000, false, {Scroll{10000, -10000}}},
    // Amounts that validation never lets through: the extremes that still fit are posted,
    // anything beyond is dropped whole.
    {"largestAmountsThatFitPost", -2147483647.9, 2147483648.9, false, {Scroll{int32Min, int32Max}}},
    {"verticalBeyondInt32IsDropped", 0, 2147483649.0, false, {}},
    {"horizontalBeyondInt32IsDropped", -2147483648.0, 0, false, {}},
    {"infiniteIsDropped", infinity, 0, false, {}},
    {"nanIsDropped", 0, std::numeric_limits<double>::quiet_NaN(), true, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Amounts, CursorControllerScrollTest, ::testing::ValuesIn(scrollCases),
                         [](const ::testing::TestParamInfo<ScrollCase>& row) {
                             return row.param.name;
                         });

TEST_F(CursorControllerTest, ScrollLeavesThePressedButtonsAlone) {
    handle(message(Kind::mouseDown, 0, 0, 1));
    handle(message(Kind::scroll, 0, 1));
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::right});
}

}  // namespace
}  // namespace nimbletrace
