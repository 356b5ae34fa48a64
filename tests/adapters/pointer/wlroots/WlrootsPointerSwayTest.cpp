// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "adapters/event_loop/QtDescriptorWatcher.hpp"
#include "adapters/event_loop/QtScheduler.hpp"
#include "adapters/pointer/portal/WaylandPointerLog.hpp"
#include "adapters/pointer/wlroots/WlrootsPointerPermission.hpp"
#include "adapters/pointer/wlroots/WlrootsPointerSink.hpp"
#include "adapters/pointer/wlroots/WlrootsVirtualPointer.hpp"
#include "core/pointer/CursorController.hpp"
#include "core/protocol/InputMessage.hpp"
#include "support/ChildProcess.hpp"

namespace nimbletrace::testing {
namespace {

using Event = WaylandPointerEvent;

// Drives the wlroots virtual pointer against a running sway and checks what a pointer-logging
// client receives. Input goes through the sink, or through a CursorController on top of it, into
// the compositor and comes back as logged events. Each test starts with the permission granted,
// the pointer at (1, 1) and the parking motions discarded, so the tests can expect absolute
// positions and exact event counts. The tests use one compositor, named by the environment, which
// is why the test that ends it also starts it again.
constexpr std::int64_t fixed(double pixels) {
    return static_cast<std::int64_t>(pixels * 256);
}

// An unset variable becomes an empty string, since building a std::string from a null pointer is
// undefined. A missing desktop then fails the comparison in SetUp with its message instead of
// crashing.
std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Keeps the order of arrival, which the callers rely on when they take the first button event for
// the press and the last motion for the final position.
std::vector<Event> only(Event::Kind kind, const std::vector<Event>& events) {
    std::vector<Event> matching;
    std::copy_if(events.begin(), events.end(), std::back_inserter(matching),
                 [kind](const Event& event) { return event.kind == kind; });
    return matching;
}

/// The wlroots backend on headless sway (scripts/lib/wayland-desktop.sh), read back through the
/// pointer-logging Wayland client.
class WlrootsPointerSwayTest : public ::testing::Test {
  protected:
    // The grant arrives through the event loop, so it has to be waited for before the sink is
    // used. A fatal failure here, or in openLogAndPark() at the end, makes GoogleTest skip the
    // test body.
    void SetUp() override {
        display = environmentText("NIMBLETRACE_TEST_WAYLAND_DISPLAY");
        ASSERT_EQ(environmentText("NIMBLETRACE_TEST_DESKTOP"), "sway")
            << "no test desktop: run the tests through run-in-wayland-desktop.sh --desktop sway";
        std::string errorText;
        scheduler = QtScheduler::create(errorText);
        ASSERT_NE(scheduler, nullptr) << errorText;
        pointer = std::make_unique<WlrootsVirtualPointer>(*scheduler, watcher, display);
        sink = std::make_unique<WlrootsPointerSink>(*pointer);
        permission = std::make_unique<WlrootsPointerPermission>(*pointer);
        permission->setChangeHandler([this] { ++changes; });
        ASSERT_TRUE(spinUntil([this] { return permission->isGranted(); }))
            << "no virtual pointer: " << pointer->reason();
        // The grant itself may have called the handler; from here on the count covers only what
        // the test causes.
        changes = 0;
        openLogAndPark();
    }

    // The permission and the sink were built on the pointer, so they go before it. This also runs
    // after a SetUp that stopped halfway, where resetting an empty unique_ptr does nothing.
    void TearDown() override {
        permission.reset();
        sink.reset();
        pointer.reset();
        pointerLog.reset();
    }

    void openLogAndPark() {
        pointerLog = WaylandPointerLog::open();
        ASSERT_NE(pointerLog, nullptr) << "the pointer-logging Wayland client did not come up";
        // The pointer goes far past the corner and back, to a known place whatever came before.
        for (int attempt = 0; attempt < 5; ++attempt) {
            sink->move({-5000, -5000});
            // The condition is never true, so this waits out the full 50 ms and leaves time for
            // the jump to the corner before the next move.
            spinUntil([] { return false; }, std::chrono::milliseconds(50));
            sink->move({1, 1});
            if (pointerLog->waitForPointerAt(fixed(1), fixed(1))) {
                // Drops the motions made by parking; the button test expects exactly one motion,
                // its own.
                pointerLog->discard();
                return;
            }
        }
        FAIL() << "the pointer never came to rest at (1, 1); " << describe(pointerLog->events());
    }

    std::string display;
    // The scheduler and the watcher are declared before the pointer that is constructed with them,
    // so they are also destroyed after it.
    std::unique_ptr<QtScheduler> scheduler;
    QtDescriptorWatcher watcher;
    std::unique_ptr<WlrootsVirtualPointer> pointer;
    std::unique_ptr<WlrootsPointerSink> sink;
    std::unique_ptr<WlrootsPointerPermission> permission;
    std::unique_ptr<WaylandPointerLog> pointerLog;
    int changes = 0;
};

// wlroots takes motion in wl_fixed units: 0.1 px goes as 26/256 and 0.001 px as nothing, so
// without the carried remainder these moves would end at (102.5625, 1).
TEST_F(WlrootsPointerSwayTest, AThousandSmallMovesEndExactlyWhereTheyAddUpTo) {
    // From the parked (1, 1), 1000 x 0.1 px adds 100 across and 1000 x 0.001 px adds 1 down, hence
    // (101, 2).
    for (int i = 0; i < 1000; ++i) {
        sink->move({0.1, 0.001});
    }
    EXPECT_TRUE(pointerLog->waitForPointerAt(fixed(101), fixed(2)))
        << describe(pointerLog->events());
    // Reaching the target is not enough, as the pointer could still run past it. After settling,
    // the last motion must be the target too.
    pointerLog->settle();
    const auto motions = only(Event::Kind::motion, pointerLog->events());
    ASSERT_FALSE(motions.empty());
    EXPECT_EQ((std::pair{motions.back().first, motions.back().second}),
              (std::pair{fixed(101), fixed(2)}));
}

// The expected codes are Linux input event codes, which wl_pointer passes on: 272 is BTN_LEFT.
struct ButtonCase {
    const char* name;
    PointerButton button;
    std::int64_t linuxButton;
};

class WlrootsPointerSwayButtonTest : public WlrootsPointerSwayTest,
                                     public ::testing::WithParamInterface<ButtonCase> {};

// A button event carries the code first and the state second, 1 for pressed and 0 for released.
// The move in between makes it a drag, so the sink must deliver motion while the button is held.
TEST_P(WlrootsPointerSwayButtonTest, PressAndReleaseReachTheClientInOrder) {
    sink->press(GetParam().button);
    sink->move({5, 0});
    sink->release(GetParam().button);

    ASSERT_TRUE(pointerLog->waitFor([](const auto& events) {
        return only(Event::Kind::button, events).size() == 2;
    })) << describe(pointerLog->events());
    const auto events = pointerLog->events();
    const auto buttons = only(Event::Kind::button, events);
    EXPECT_EQ((std::pair{buttons[0].first, buttons[0].second}),
              (std::pair{GetParam().linuxButton, std::int64_t{1}}));
    EXPECT_EQ((std::pair{buttons[1].first, buttons[1].second}),
              (std::pair{GetParam().linuxButton, std::int64_t{0}}));
    EXPECT_EQ(only(Event::Kind::motion, events).size(), 1U) << "the drag's motion is missing";
}

INSTANTIATE_TEST_SUITE_P(Buttons, WlrootsPointerSwayButtonTest,
                         ::testing::Values(ButtonCase{"Left", PointerButton::left, 272},
                                           ButtonCase{"Right", PointerButton::right, 273},
                                           ButtonCase{"Middle", PointerButton::middle, 274}),
                         [](const auto& row) { return std::string(row.param.name); });

// The expected sums add up a row's scrolls per axis: {2, 3} and {1, 1} give 3 px right and 4 px
// down. An axis that did not scroll gets no stop, so rows with one axis expect one.
struct ScrollCase {
    const char* name;
    std::vector<ScrollAmount> scrolls;  // positive is right and down
    std::int64_t vertical;              // wl_pointer axis sums in 1/256 px; positive is down
    std::int64_t horizontal;            // positive is right
    std::size_t stops;                  // axis_stop events once the series ends
};

class WlrootsPointerSwayScrollTest : public WlrootsPointerSwayTest,
                                     public ::testing::WithParamInterface<ScrollCase> {};

// Stopping both axes in one frame is the order that aborts sway 1.7 when the axis source is
// sent before the axes instead of after each: the compositor must still be there afterwards.
TEST_P(WlrootsPointerSwayScrollTest, ScrollsAsFingerScrollAndStopsWhenTheSeriesEnds) {
    const auto& row = GetParam();
    for (const auto& amount : row.scrolls) {
        sink->scroll(amount);
    }
    sink->endScroll();
    ASSERT_TRUE(pointerLog->waitFor([&row](const auto& events) {
        return only(Event::Kind::axisStop, events).size() == row.stops;
    })) << describe(pointerLog->events());
    pointerLog->settle();
    const auto events = pointerLog->events();
    std::int64_t vertical = 0;
    std::int64_t horizontal = 0;
    // In wl_pointer axis 0 is the vertical one. Summing leaves the compositor free to split or
    // merge the amounts over events.
    for (const auto& axis : only(Event::Kind::axis, events)) {
        (axis.first == 0 ? vertical : horizontal) += axis.second;
    }
    EXPECT_EQ(vertical, row.vertical) << describe(events);
    EXPECT_EQ(horizontal, row.horizontal) << describe(events);
    // The check for emptiness is needed because all_of is true for an empty list. Source 1 is
    // wl_pointer's finger.
    const auto sources = only(Event::Kind::axisSource, events);
    EXPECT_FALSE(sources.empty());
    EXPECT_TRUE(std::all_of(sources.begin(), sources.end(),
                            [](const Event& source) { return source.first == 1; }))
        << "every scroll comes from a finger; " << describe(events);

    // Still there, and still moved by the pointer.
    sink->move({3, 0});
    // Scrolling does not move the pointer, so 3 px from the parked (1, 1) end at (4, 1).
    EXPECT_TRUE(pointerLog->waitForPointerAt(fixed(4), fixed(1)))
        << "the compositor did not survive the scroll";
}

INSTANTIATE_TEST_SUITE_P(
    Scrolls, WlrootsPointerSwayScrollTest,
    ::testing::Values(ScrollCase{"BothAxesStopInOneFrame", {{2, 3}, {1, 1}}, fixed(4), fixed(3), 2},
                      ScrollCase{"UpAlone", {{0, -2}, {0, -2}}, fixed(-4), 0, 1},
                      ScrollCase{"LeftAlone", {{-5, 0}}, 0, fixed(-5), 1}),
    [](const auto& row) { return std::string(row.param.name); });

// The cursor controller over the real sink: a slow finger's amounts below a pixel add up, and
// the series ends with axis_stop once the finger rests.
TEST_F(WlrootsPointerSwayTest, SlowScrollingArrivesWholeAndStopsAfterAPause) {
    CursorController controller(*sink, *scheduler);
    for (int i = 0; i < 20; ++i) {
        controller.handle(InputMessage{.kind = InputMessage::Kind::scroll, .dx = 0, .dy = 0.5},
                          false);
    }
    const auto stops = [](const std::vector<Event>& events) {
        return only(Event::Kind::axisStop, events).size();
    };
    // The result is kept and checked further down, so the log is read first. The longer settling
    // afterwards gives a wrong second stop time to show up; the wait itself ends at the first.
    const bool stopped = pointerLog->waitFor([&](const auto& events) { return stops(events) > 0; });
    pointerLog->settle(std::chrono::milliseconds(300));
    const auto events = pointerLog->events();
    EXPECT_TRUE(stopped) << describe(events);
    std::int64_t vertical = 0;
    for (const auto& axis : only(Event::Kind::axis, events)) {
        vertical += axis.first == 0 ? axis.second : 0;
    }
    EXPECT_EQ(vertical, fixed(10)) << "20 x 0.5 px; " << describe(events);
    const auto stopList = only(Event::Kind::axisStop, events);
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(stopList.size(), 1U) << describe(events);
    EXPECT_EQ(stopList[0].first, 0) << "the vertical axis stops";
}

// Gives 0 when the file is missing or holds no number.
pid_t compositorPid() {
    std::ifstream file(environmentText("NIMBLETRACE_TEST_COMPOSITOR_PID_FILE"));
    pid_t pid = 0;
    file >> pid;
    return pid;
}

TEST_F(WlrootsPointerSwayTest, ThePermissionFollowsTheCompositorAwayAndBack) {
    const pid_t sway = compositorPid();
    // Must come before the kill: a pid of 0 would signal the test's own process group.
    ASSERT_GT(sway, 0);
    ASSERT_EQ(kill(sway, SIGTERM), 0);
    EXPECT_TRUE(spinUntil([this] { return !permission->isGranted(); }))
        << "granted although the compositor is gone";
    EXPECT_EQ(changes, 1) << "the loss must reach the service without a refresh";
    EXPECT_FALSE(sink->press(PointerButton::left)) << "a press reached no compositor";
    // This client belonged to the compositor that has gone; openLogAndPark() opens a new one
    // below.
    pointerLog.reset();

    // Started again, on the same display; the backend finds it by itself.
    ASSERT_EQ(
        std::system(("'" + environmentText("NIMBLETRACE_TEST_COMPOSITOR_START") + "' &").c_str()),
        0);
    // The shell puts the start command in the background and returns at once, so its 0 says
    // nothing about the compositor. Only this wait shows that it came up, with 15 seconds for a
    // full start.
    EXPECT_TRUE(spinUntil([this] { return permission->isGranted(); }, std::chrono::seconds(15)))
        << "the compositor came back but the permission did not: " << pointer->reason();
    // One change for the loss and one for the return. Parking again then proves that the same sink
    // moves the pointer of the new compositor.
    EXPECT_EQ(changes, 2);
    openLogAndPark();
}

}  // namespace
}  // namespace nimbletrace::testing
