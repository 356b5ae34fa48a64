// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/pointer/CursorController.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "PortalDesktopFixture.hpp"
#include "adapters/event_loop/QtScheduler.hpp"
#include "core/protocol/InputMessage.hpp"

namespace nimbletrace::testing {
namespace {

using Kind = InputMessage::Kind;
using Event = WaylandPointerEvent;

// Linux button codes as Wayland clients see them.
constexpr std::int64_t leftButtonCode = 272;
constexpr std::int64_t rightButtonCode = 273;
constexpr std::int64_t pressed = 1;
constexpr std::int64_t released = 0;

InputMessage message(Kind kind, double dx = 0, double dy = 0, std::int64_t button = 0) {
    return InputMessage{.kind = kind, .dx = dx, .dy = dy, .button = button};
}

std::vector<Event> buttonsOnly(const std::vector<Event>& events) {
    std::vector<Event> buttons;
    std::copy_if(events.begin(), events.end(), std::back_inserter(buttons),
                 [](const Event& event) { return event.kind == Event::Kind::button; });
    return buttons;
}

/// The cursor controller driving the desktop's pointer through the real desktop portal: the same
/// cases on mutter and on KWin, so both desktops move and scroll alike.
class CursorControllerPortalTest : public PortalDesktopFixture {
  protected:
    void SetUp() override {
        PortalDesktopFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(grant()) << "the portal session never offered the pointer";
        std::string errorText;
        scheduler = QtScheduler::create(errorText);
        ASSERT_NE(scheduler, nullptr) << errorText;
        controller = std::make_unique<CursorController>(*sink, *scheduler);
        park();
    }

    void TearDown() override {
        controller.reset();
        PortalDesktopFixture::TearDown();
    }

    std::unique_ptr<QtScheduler> scheduler;
    std::unique_ptr<CursorController> controller;
};

TEST_F(CursorControllerPortalTest, MovesByExactlyTheSentDeltasFractionsIncluded) {
    for (int i = 0; i < 4; ++i) {
        controller->handle(message(Kind::move, 0.25, 0), false);
    }
    EXPECT_TRUE(pointerLog->waitForPointerAt(seen(2), seen(1)))
        << "four quarter pixels must add up to one pixel";

    controller->handle(message(Kind::move, 10.5, 20.75), false);
    controller->handle(message(Kind::move, -0.125, 0.375), false);
    EXPECT_TRUE(pointerLog->waitForPointerAt(seen(12.375), seen(22.125)))
        << describe(pointerLog->events());
}

// KWin rounds each motion to 1/256 px (0.1 px goes as 26/256): without the carried remainder
// these moves end 0.625 px too far, which its clients see as 42 px. Each move gets time to reach
// the portal on its own, as a phone's moves do, instead of waiting behind the one before and
// joining it.
TEST_F(CursorControllerPortalTest, FourHundredTenthsOfAPixelAddUpToExactlyFortyPixels) {
    for (int i = 0; i < 400; ++i) {
        controller->handle(message(Kind::move, 0.1, 0), false);
        spinUntil([] { return false; }, std::chrono::milliseconds(8));
    }
    EXPECT_TRUE(pointerLog->waitForPointerAt(seen(41), seen(1))) << describe(pointerLog->events());
    pointerLog->settle();
    const auto events = pointerLog->events();
    const auto last = std::find_if(events.rbegin(), events.rend(), [](const Event& event) {
        return event.kind == Event::Kind::motion;
    });
    ASSERT_NE(last, events.rend());
    EXPECT_EQ((std::pair{last->first, last->second}), (std::pair{seen(41), seen(1)}))
        << "the pointer went on past 40 px";
}

TEST_F(CursorControllerPortalTest, ADragHoldsTheButtonWhileThePointerMoves) {
    controller->handle(message(Kind::mouseDown), false);
    controller->handle(message(Kind::move, 30.5, 12), false);
    controller->handle(message(Kind::mouseUp), false);

    ASSERT_TRUE(
        pointerLog->waitFor([](const auto& events) { return buttonsOnly(events).size() == 2; }));
    const auto events = pointerLog->events();
    const auto press = std::find_if(events.begin(), events.end(), [](const Event& event) {
        return event.kind == Event::Kind::button;
    });
    const auto motion = std::find_if(
        press, events.end(), [](const Event& event) { return event.kind == Event::Kind::motion; });
    const auto release = std::find_if(
        motion, events.end(), [](const Event& event) { return event.kind == Event::Kind::button; });
    ASSERT_NE(release, events.end()) << "no motion between the press and the release";
    EXPECT_EQ((std::pair{press->first, press->second}), (std::pair{leftButtonCode, pressed}));
    EXPECT_EQ((std::pair{motion->first, motion->second}), (std::pair{seen(31.5), seen(13)}));
    EXPECT_EQ((std::pair{release->first, release->second}), (std::pair{leftButtonCode, released}));
}

struct ClickCase {
    const char* name;
    std::int64_t messageButton;
    std::int64_t linuxButton;
};

class CursorControllerPortalClickTest : public CursorControllerPortalTest,
                                        public ::testing::WithParamInterface<ClickCase> {};

TEST_P(CursorControllerPortalClickTest, ClicksPressAndReleaseTheButton) {
    controller->handle(message(Kind::click, 0, 0, GetParam().messageButton), false);

    ASSERT_TRUE(pointerLog->waitFor([](const auto& events) {
        return buttonsOnly(events).size() == 2;
    })) << describe(pointerLog->events());
    const auto buttons = buttonsOnly(pointerLog->events());
    EXPECT_EQ((std::pair{buttons[0].first, buttons[0].second}),
              (std::pair{GetParam().linuxButton, pressed}));
    EXPECT_EQ((std::pair{buttons[1].first, buttons[1].second}),
              (std::pair{GetParam().linuxButton, released}));
}

INSTANTIATE_TEST_SUITE_P(Buttons, CursorControllerPortalClickTest,
                         ::testing::Values(ClickCase{"Left", 0, leftButtonCode},
                                           ClickCase{"Right", 1, rightButtonCode}),
                         [](const auto& row) { return std::string(row.param.name); });

struct ScrollCase {
    const char* name;
    double dx;
    double dy;
    bool inverted;
    // Sums over a hundred messages of wl_pointer axis values (1/256 px; positive is down and
    // right). On X11 the same messages press wheel buttons 5 and 7 for positive sums here.
    std::int64_t vertical;
    std::int64_t horizontal;
};

class CursorControllerPortalScrollTest : public CursorControllerPortalTest,
                                         public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(CursorControllerPortalScrollTest, AHundredSmallScrollsMoveByExactlyTheirSum) {
    constexpr int messages = 100;
    const auto& row = GetParam();
    for (int i = 0; i < messages; ++i) {
        controller->handle(message(Kind::scroll, row.dx, row.dy), row.inverted);
    }

    const bool arrived = pointerLog->waitFor([&row](const auto& events) {
        return axisSum(events, 0) == row.vertical && axisSum(events, 1) == row.horizontal;
    });
    pointerLog->settle();
    const auto events = pointerLog->events();
    EXPECT_TRUE(arrived) << "vertical " << axisSum(events, 0) << ", horizontal "
                         << axisSum(events, 1);
    EXPECT_EQ(axisSum(events, 0), row.vertical);
    EXPECT_EQ(axisSum(events, 1), row.horizontal);
    // KWin's fake-input protocol, through which KDE's backend scrolls, names no axis source.
    if (!onDesktop("kwin")) {
        EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                                [](const Event& event) {
                                    return event.kind == Event::Kind::axisSource &&
                                           event.first == 1;
                                }))
            << "the scroll must come from the finger source; " << describe(events);
    }
}

// A message's positive dy scrolls the content down unless inverted, as on X11; fractions are
// carried, so a hundred scrolls of 1.5 px are 150 px.
INSTANTIATE_TEST_SUITE_P(
    Directions, CursorControllerPortalScrollTest,
    ::testing::Values(ScrollCase{"DownAndRight", 2, 3, false, fixed(300), fixed(200)},
                      ScrollCase{"UpAndLeftWithFractions", -1.5, -1, false, fixed(-100),
                                 fixed(-150)},
                      ScrollCase{"InvertedTurnsBothAround", 0, 1, true, fixed(-100), 0}),
    [](const auto& row) { return std::string(row.param.name); });

// A finger scrolling slowly sends amounts below a pixel, which add up; once it rests, the series
// ends with one NotifyPointerAxis with `finish`, the portal's last axis event of a series. The
// test backend counts what reaches it. Neither desktop here turns it into axis_stop for its
// clients yet (mutter 43.8 forwards it to its virtual pointer and sends the client an empty
// frame; KDE's backend 5.27 has no use for it), so the client is only held to seeing no stop
// before the last scroll and at most one after it.
TEST_F(CursorControllerPortalTest, SlowScrollingArrivesWholeAndEndsAfterAPause) {
    const std::uint32_t finishesBefore = hasTestBackend() ? PortalTestBackend::axisFinishes() : 0;
    for (int i = 0; i < 20; ++i) {
        controller->handle(message(Kind::scroll, 0, 0.5), false);
    }
    const bool arrived =
        pointerLog->waitFor([](const auto& events) { return axisSum(events, 0) == fixed(10); });
    pointerLog->settle(std::chrono::milliseconds(300));
    const auto events = pointerLog->events();
    EXPECT_TRUE(arrived) << "20 x 0.5 px; " << describe(events);
    EXPECT_EQ(axisSum(events, 0), fixed(10)) << describe(events);

    const auto stop = std::find_if(events.begin(), events.end(), [](const Event& event) {
        return event.kind == Event::Kind::axisStop;
    });
    EXPECT_TRUE(std::none_of(stop, events.end(),
                             [](const Event& event) { return event.kind == Event::Kind::axis; }))
        << "the series ended before its last scroll; " << describe(events);
    EXPECT_LE(std::count_if(events.begin(), events.end(),
                            [](const Event& event) {
                                return event.kind == Event::Kind::axisStop && event.first == 0;
                            }),
              1);
    if (hasTestBackend()) {
        EXPECT_EQ(PortalTestBackend::axisFinishes() - finishesBefore, 1U)
            << "one finish after the pause";
    }
}

}  // namespace
}  // namespace nimbletrace::testing
