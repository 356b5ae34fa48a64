// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <set>
#include <vector>

#include "core/pointer/CursorController.hpp"
#include "support/ManualScheduler.hpp"
#include "support/RecordingPointerSink.hpp"

namespace nimbletrace {
namespace {

using testing::ManualScheduler;
using testing::RecordingPointerSink;
using Kind = InputMessage::Kind;
using Call = RecordingPointerSink::Call;
using Move = RecordingPointerSink::Move;
using Press = RecordingPointerSink::Press;
using Release = RecordingPointerSink::Release;
using Scroll = RecordingPointerSink::Scroll;
using EndScroll = RecordingPointerSink::EndScroll;
using Buttons = std::set<PointerButton>;

// Feeds a CursorController hand-made messages and compares, call by call, what reaches a recording
// sink. Besides those calls the tests watch two things the controller remembers between messages:
// the buttons held down, and the fraction of a pixel left over from scrolling. The sink can be
// told that steps do not reach the desktop, and the scheduler's clock moves only when a test
// advances it, so failures and the end of a scroll series happen at chosen points. Tests often
// clear sink.calls after their setup, so that the expected list covers just the step in question.
InputMessage message(Kind kind, double dx = 0.0, double dy = 0.0, std::int64_t button = 0) {
    return InputMessage{.kind = kind, .dx = dx, .dy = dy, .button = button};
}

class CursorControllerTest : public ::testing::Test {
  protected:
    void handle(const InputMessage& input, bool invertScrolling = false) {
        controller.handle(input, invertScrolling);
    }

    RecordingPointerSink sink;
    ManualScheduler scheduler;
    // Declared after the sink and the scheduler, because it is built from both.
    CursorController controller{sink, scheduler};
};

TEST_F(CursorControllerTest, MessagesWithoutInputPostNothing) {
    // The deltas and the button are set on purpose, to show that these kinds ignore them.
    for (const Kind kind : {Kind::pair, Kind::resume, Kind::heartbeat}) {
        handle(message(kind, 5, 5, 1));
    }
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(CursorControllerTest, MoveByNothingStillPostsAMove) {
    handle(message(Kind::move));
    EXPECT_EQ(sink.calls, (std::vector<Call>{Move{{0, 0}}}));
}

TEST_F(CursorControllerTest, MovePassesTheDeltasUnscaledAndUnclamped) {
    // The half pixel reaches the sink as it is; unlike scrolling, a move is not cut to whole
    // pixels.
    handle(message(Kind::move, -9000.5, 10000));
    EXPECT_EQ(sink.calls, (std::vector<Call>{Move{{-9000.5, 10000}}}));
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

TEST_F(CursorControllerTest, ADragPressesMovesAndReleases) {
    handle(message(Kind::mouseDown, 0, 0, 1));
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::right});
    handle(message(Kind::move, 0, -2));
    handle(message(Kind::mouseUp, 0, 0, 1));
    EXPECT_EQ(sink.calls, (std::vector<Call>{
                              Press{PointerButton::right},
                              Move{{0, -2}},
                              Release{PointerButton::right},
                          }));
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

struct ClickCase {
    const char* name;
    std::int64_t button;
    PointerButton posted;
};

// Lets GoogleTest print a failing row by name rather than as bytes.
void PrintTo(const ClickCase& row, std::ostream* stream) {
    *stream << row.name;
}

class CursorControllerClickTest : public CursorControllerTest,
                                  public ::testing::WithParamInterface<ClickCase> {};

TEST_P(CursorControllerClickTest, PressesAndReleasesOneButton) {
    const PointerButton button = GetParam().posted;
    handle(message(Kind::click, 0, 0, GetParam().button));
    // One message makes both calls, so nothing is left pressed afterwards.
    EXPECT_EQ(sink.calls, (std::vector<Call>{Press{button}, Release{button}}));
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

// Only 0 and 1 pass validation; every value but 1 means the primary button regardless.
const ClickCase clickCases[] = {
    {"buttonOneIsRight", 1, PointerButton::right},
    {"buttonZeroIsLeft", 0, PointerButton::left},
    {"buttonTwoIsLeft", 2, PointerButton::left},
    {"negativeButtonIsLeft", -1, PointerButton::left},
};

// The lambda names each test after its row, so row names must be unique and valid in a test name.
INSTANTIATE_TEST_SUITE_P(Buttons, CursorControllerClickTest, ::testing::ValuesIn(clickCases),
                         [](const ::testing::TestParamInfo<ClickCase>& row) {
                             return row.param.name;
                         });

TEST_F(CursorControllerTest, EveryPressedButtonIsRememberedUntilItsOwnRelease) {
    handle(message(Kind::mouseDown, 0, 0, 0));
    handle(message(Kind::mouseDown, 0, 0, 1));
    EXPECT_EQ(controller.pressedButtons(), (Buttons{PointerButton::left, PointerButton::right}));
    handle(message(Kind::click, 0, 0, 1));  // releases right, not left
    // The click's release clears right, although a separate mouseDown had pressed it.
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::left});
    handle(message(Kind::mouseUp, 0, 0, 0));
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

TEST_F(CursorControllerTest, ReleaseUsesTheMessagesButtonEvenWithoutAPress) {
    // No press came before, yet the release is posted: the message decides, not the remembered
    // buttons.
    handle(message(Kind::mouseUp, 0, 0, 1));
    handle(message(Kind::mouseDown, 0, 0, 0));
    handle(message(Kind::mouseUp, 0, 0, 1));
    EXPECT_EQ(sink.calls, (std::vector<Call>{
                              Release{PointerButton::right},
                              Press{PointerButton::left},
                              Release{PointerButton::right},
                          }));
    // Releasing right twice has not touched left, which was pressed in between.
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::left});
}

TEST_F(CursorControllerTest, StepsThatCannotReachTheDesktopChangeNothing) {
    handle(message(Kind::mouseDown, 0, 0, 0));
    sink.calls.clear();
    // From here each step fails. The mouseUp must not forget left, since the desktop still holds
    // it, and neither the click nor the mouseDown may add right.
    sink.reachable = false;
    handle(message(Kind::move, 5, 5));
    handle(message(Kind::mouseUp, 0, 0, 0));
    handle(message(Kind::click, 0, 0, 1));
    handle(message(Kind::mouseDown, 0, 0, 1));
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::left});  // nothing changed it
}

TEST_F(CursorControllerTest, ClickSkipsOnlyTheHalfThatCannotReachTheDesktop) {
    // Each entry answers one step, in order; once they are used up, steps reach the desktop again.
    // Here the press fails and the release goes through.
    sink.scriptedReach = {false};
    handle(message(Kind::click, 0, 0, 0));
    EXPECT_EQ(sink.calls, (std::vector<Call>{Release{PointerButton::left}}));
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

TEST_F(CursorControllerTest, ClickWhoseReleaseCannotBePostedLeavesTheButtonPressed) {
    // The press arrives and the release does not. The button stays remembered, so that
    // releasePressedButtons can still let it go.
    sink.scriptedReach = {true, false};
    handle(message(Kind::click, 0, 0, 1));
    EXPECT_EQ(sink.calls, (std::vector<Call>{Press{PointerButton::right}}));
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::right});
}

TEST_F(CursorControllerTest, ReleasingThePressedButtonsReleasesEachOnce) {
    // With nothing pressed this must post nothing, unlike a mouseUp message, which is always
    // passed on when the desktop can be reached.
    controller.releasePressedButtons();
    EXPECT_TRUE(sink.calls.empty()) << "released a button that was never pressed";

    handle(message(Kind::mouseDown, 0, 0, 0));
    handle(message(Kind::mouseDown, 0, 0, 1));
    sink.calls.clear();
    controller.releasePressedButtons();
    // The first call has emptied the set, so the second finds nothing to release.
    controller.releasePressedButtons();
    EXPECT_EQ(sink.calls,
              (std::vector<Call>{Release{PointerButton::left}, Release{PointerButton::right}}));
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

TEST_F(CursorControllerTest, AButtonWhoseReleaseCannotBePostedIsReleasedAtTheNextAttempt) {
    handle(message(Kind::mouseDown, 0, 0, 0));
    handle(message(Kind::mouseDown, 0, 0, 1));
    sink.calls.clear();
    // Left fails and right succeeds: one failed release must not keep the other button from being
    // tried.
    sink.scriptedReach = {false, true};
    controller.releasePressedButtons();
    EXPECT_EQ(sink.calls, (std::vector<Call>{Release{PointerButton::right}}));
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::left});

    // The script is used up, so left, still remembered, is released now.
    controller.releasePressedButtons();
    EXPECT_EQ(sink.calls.back(), Call{Release{PointerButton::left}});
    EXPECT_EQ(controller.pressedButtons(), Buttons{});
}

// The deltas of one scroll message as sent, before inversion and before the cut to whole pixels.
struct ScrollAmountIn {
    double dx;
    double dy;
};

// Each axis keeps the fraction that did not make a whole pixel, so many slow amounts add up to
// the distance the finger went; truncating each amount on its own scrolled nothing at all for a
// slowly moving finger (20 x 0.5 px went nowhere).
struct ScrollSequenceCase {
    const char* name;
    bool invert;
    std::vector<ScrollAmountIn> sent;
    // One entry for each message posted, {0, 0} included. A dropped message leaves no entry, so
    // this can be shorter than sent.
    std::vector<Scroll> handed;
};

void PrintTo(const ScrollSequenceCase& row, std::ostream* stream) {
    *stream << row.name;
}

class CursorControllerScrollTest : public CursorControllerTest,
                                   public ::testing::WithParamInterface<ScrollSequenceCase> {
  protected:
    std::vector<Scroll> scrollsHanded() const {
        std::vector<Scroll> scrolls;
        for (const auto& call : sink.calls) {
            // Leaves out calls of other kinds, so rows need to list scrolls only.
            if (const auto* scroll = std::get_if<Scroll>(&call)) {
                scrolls.push_back(*scroll);
            }
        }
        return scrolls;
    }
};

// False once the axis has both a positive and a negative amount, as in 0.9 then -1.5. Zeros do not
// count as a turn. The member pointer picks dx or dy.
bool keepsItsDirection(const std::vector<ScrollAmountIn>& sent, double ScrollAmountIn::*axis) {
    const auto goes = [&](auto direction) {
        return std::any_of(sent.begin(), sent.end(),
                           [&](const ScrollAmountIn& amount) { return direction(amount.*axis); });
    };
    return !(goes([](double amount) { return amount > 0; }) &&
             goes([](double amount) { return amount < 0; }));
}

double sumOf(const std::vector<ScrollAmountIn>& sent, double ScrollAmountIn::*axis) {
    double sum = 0;
    for (const auto& amount : sent) {
        sum += amount.*axis;
    }
    return sum;
}

// Each row starts with a new controller and so with no fraction. In the row {0, 0.9}, {0, -1.5},
// {0, -0.5}, the first amount hands 0 and carries 0.9. The second turns round, which drops the
// 0.9, hands -1 and carries -0.5. The third adds up to -1 and hands it.
TEST_P(CursorControllerScrollTest, HandsWholePixelsWithTheFractionCarried) {
    const auto& row = GetParam();
    for (const auto [dx, dy] : row.sent) {
        handle(message(Kind::scroll, dx, dy), row.invert);
    }
    const auto handed = scrollsHanded();
    // Zero is not a turn: with dy 0.75, 0 and 0.25 the carried 0.75 outlasts the middle message,
    // and the last one hands 1.
    EXPECT_EQ(handed, row.handed);

    // Where no message was dropped and no axis turned, the sum handed is the sum sent, short of
    // the fraction still carried.
    if (handed.size() != row.sent.size() || !keepsItsDirection(row.sent, &ScrollAmountIn::dx) ||
        !keepsItsDirection(row.sent, &ScrollAmountIn::dy)) {
        // Each turn drops a fraction of its own, so after several turns the sums could lie more
        // than a pixel apart.
        return;
    }
    // Inversion flips the sign of what is handed, so the sum sent is flipped before comparing.
    const double factor = row.invert ? -1.0 : 1.0;
    double handedX = 0;
    double handedY = 0;
    for (const auto& scroll : handed) {
        handedX += scroll.dx;
        handedY += scroll.dy;
    }
    // What is still carried is less than one pixel on each axis. For 3.7 and 0.4 the sum sent is
    // 4.1 and the sum handed 3 + 1 = 4, which leaves 0.1.
    EXPECT_LT(std::abs(handedX - factor * sumOf(row.sent, &ScrollAmountIn::dx)), 1.0);
    EXPECT_LT(std::abs(handedY - factor * sumOf(row.sent, &ScrollAmountIn::dy)), 1.0);
}

// An infinite dx drops the message whole, its finite dy included.
constexpr double infinity = std::numeric_limits<double>::infinity();
// The range is judged after the cut to whole pixels: -2147483648.9 becomes exactly this minimum
// and is posted, while -2147483649.0 lies one below it and is dropped.
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

std::vector<ScrollAmountIn> repeated(int times, ScrollAmountIn amount) {
    return std::vector<ScrollAmountIn>(static_cast<std::size_t>(times), amount);
}

// Gives two entries per pair, so 10 pairs match 20 messages of half a pixel: the first of each
// pair only carries 0.5, the second completes a pixel.
std::vector<Scroll> alternating(int pairs, Scroll first, Scroll second) {
    std::vector<Scroll> scrolls;
    for (int pair = 0; pair < pairs; ++pair) {
        scrolls.push_back(first);
        scrolls.push_back(second);
    }
    return scrolls;
}

// Positive dy scrolls down and positive dx right, from the message to the sink.
// clang-format off
const ScrollSequenceCase scrollSequenceCases[] = {
    {"twentyHalvesScrollTen", false, repeated(20, {0, 0.5}), alternating(10, {0, 0}, {0, 1})},
    {"twentyInvertedHalvesScrollTenUp", true, repeated(20, {0, 0.5}),
     alternating(10, {0, 0}, {0, -1})},
    {"slowHorizontalScrollAddsUp", false, repeated(8, {-0.25, 0}),
     {{0, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, 0}, {-1, 0}}},
    {"alternatingSignsEachDropTheOthersFraction", false,
     {{0, 0.6}, {0, -0.6}, {0, 0.6}, {0, -0.6}, {0, -0.6}},
     {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, -1}}},
    {"reversingStartsFromNothing", false, {{0, 0.9}, {0, -1.5}, {0, -0.5}},
     {{0, 0}, {0, -1}, {0, -1}}},
    {"fractionAfterAWholeAmountIsKept", false, {{0, 3.7}, {0, 0.4}}, {{0, 3}, {0, 1}}},
    {"invertedFractionIsKeptUpward", true, {{0, 3.7}, {0, 0.4}}, {{0, -3}, {0, -1}}},
    {"eachAxisCarriesItsOwnFraction", false, {{0.5, -0.7}, {0.5, -0.7}, {0.5, 0}},
     {{0, 0}, {1, -1}, {0, 0}}},
    {"zeroOnOneAxisKeepsItsFraction", false, {{0, 0.75}, {3, 0}, {0, 0.25}},
     {{0, 0}, {3, 0}, {0, 1}}},
    // The single-message rows an earlier version truncated alone; every one still posts.
    {"downIsPositive", false, {{0, 3.7}}, {{0, 3}}},
    {"invertedDownIsNegative", true, {{0, 3.7}}, {{0, -3}}},
    {"rightIsPositive", false, {{12.9, 0}}, {{12, 0}}},
    {"invertedRightIsNegative", true, {{12.9, 0}}, {{-12, 0}}},
    {"bothAxesAtOnce", false, {{-2.5, 7.99}}, {{-2, 7}}},
    {"aFractionAloneStillPosts", false, {{0, -0.4}}, {{0, 0}}},
    {"validityLimitsPost", false, {{10000, -10000}}, {{10000, -10000}}},
    // Amounts that validation never lets through: the extremes that still fit are posted,
    // anything beyond is dropped whole, and the fraction carried stays as it was.
    {"largestAmountsThatFitPost", false, {{-2147483648.9, 2147483647.9}}, {{int32Min, int32Max}}},
    {"verticalBeyondInt32IsDropped", false, {{0, 0.5}, {0, 2147483648.0}, {0, 0.5}},
     {{0, 0}, {0, 1}}},
    {"horizontalBeyondInt32IsDropped", false, {{-2147483649.0, 0}}, {}},
    {"infiniteIsDroppedAndKeepsTheOtherAxisFraction", false, {{0, 0.5}, {infinity, 0.1}, {0, 0.5}},
     {{0, 0}, {0, 1}}},
    {"nanIsDropped", true, {{0, std::numeric_limits<double>::quiet_NaN()}}, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Sequences, CursorControllerScrollTest,
                         ::testing::ValuesIn(scrollSequenceCases),
                         [](const ::testing::TestParamInfo<ScrollSequenceCase>& row) {
                             return row.param.name;
                         });

TEST_F(CursorControllerTest, TheEndOfASessionDropsTheFractionsCarried) {
    handle(message(Kind::scroll, 0.5, 0.5));
    controller.endSession();
    // Ending the session also closes the open scroll series, and that call is not what this test
    // looks at.
    sink.calls.clear();
    handle(message(Kind::scroll, 0.5, 0.5));
    // Had the halves survived, 0.5 + 0.5 would give Scroll{1, 1}.
    EXPECT_EQ(sink.calls, (std::vector<Call>{Scroll{0, 0}}));
}

TEST_F(CursorControllerTest, AScrollSeriesEndsOnceAfterAPause) {
    handle(message(Kind::scroll, 0, 4));
    scheduler.advance(CursorController::scrollSeriesEndSeconds * 0.9);
    handle(message(Kind::scroll, 0, 4));
    // By now 1.8 pauses have passed since the first scroll but only 0.9 since the second, so the
    // series is still open.
    scheduler.advance(CursorController::scrollSeriesEndSeconds * 0.9);
    EXPECT_EQ(sink.calls, (std::vector<Call>{Scroll{0, 4}, Scroll{0, 4}}))
        << "the pause is counted from the last scroll";
    // Brings the time since the last scroll to 1.1 pauses, which ends the series. The long wait
    // after it shows that the end is posted once only.
    scheduler.advance(CursorController::scrollSeriesEndSeconds * 0.2);
    scheduler.advance(10);
    EXPECT_EQ(sink.calls, (std::vector<Call>{Scroll{0, 4}, Scroll{0, 4}, EndScroll{}}));
}

TEST_F(CursorControllerTest, OtherInputEndsAScrollSeriesBeforeItIsPosted) {
    for (const Kind kind : {Kind::move, Kind::click, Kind::mouseDown, Kind::mouseUp}) {
        sink.calls.clear();
        handle(message(Kind::scroll, 0, 2));
        handle(message(kind, 1, 1));
        // Expects the scroll, the end of the series and at least one call for the input itself; it
        // also guards the index below.
        ASSERT_GE(sink.calls.size(), 3u);
        EXPECT_EQ(sink.calls[1], Call{EndScroll{}})
            << "before input of kind " << static_cast<int>(kind);
        // Gives a timer left over from the series the chance to fire. The last call must still be
        // the one made by the input.
        scheduler.advance(1);
        EXPECT_NE(sink.calls.back(), Call{EndScroll{}}) << "ended twice";
    }
}

TEST_F(CursorControllerTest, HeartbeatsAndASeriesThatIsOverEndNothing) {
    // No series is open yet, so this move is posted without an EndScroll.
    handle(message(Kind::move, 1, 1));
    handle(message(Kind::scroll, 0, 2));
    handle(message(Kind::heartbeat));
    EXPECT_EQ(sink.calls, (std::vector<Call>{Move{{1, 1}}, Scroll{0, 2}}));
    controller.endSession();
    // The first call closed the series. Neither this one nor the time that passes next may post a
    // second EndScroll.
    controller.endSession();
    scheduler.advance(1);
    EXPECT_EQ(sink.calls, (std::vector<Call>{Move{{1, 1}}, Scroll{0, 2}, EndScroll{}}));
}

TEST_F(CursorControllerTest, ScrollLeavesThePressedButtonsAlone) {
    handle(message(Kind::mouseDown, 0, 0, 1));
    handle(message(Kind::scroll, 0, 1));
    // A held button survives the start of a scroll series, so a drag can go on while scrolling.
    EXPECT_EQ(controller.pressedButtons(), Buttons{PointerButton::right});
}

}  // namespace
}  // namespace nimbletrace
