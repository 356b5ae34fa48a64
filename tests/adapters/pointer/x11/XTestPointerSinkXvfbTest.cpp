// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/XTestPointerSink.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "PrivateXvfb.hpp"
#include "ScreenCoveringWindow.hpp"
#include "SeenPointer.hpp"
#include "TestDisplay.hpp"
#include "adapters/pointer/x11/WheelStepCarry.hpp"
#include "adapters/pointer/x11/XTestDisplay.hpp"
#include "adapters/pointer/x11/XTestDisplayOwner.hpp"

namespace nimbletrace {
namespace {

constexpr ScreenPoint start{100, 100};
// A point no test aims at: motion there marks the end of the events a test looks at.
constexpr ScreenPoint marker{611, 433};

std::pair<int, int> pixelOf(ScreenPoint location) {
    return {static_cast<int>(location.x), static_cast<int>(location.y)};
}

std::optional<std::pair<int, int>> xdotoolPointerPosition() {
    FILE* output = popen("xdotool getmouselocation", "r");
    if (output == nullptr) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    const int read = std::fscanf(output, "x:%d y:%d", &x, &y);
    pclose(output);
    return read == 2 ? std::optional(std::pair{x, y}) : std::nullopt;
}

class XTestPointerSinkXvfbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(testDisplayName(), nullptr) << missingTestDisplayMessage;
        window_ = ScreenCoveringWindow::open();
        ASSERT_NE(window_, nullptr) << "the test window never showed on " << testDisplayName();
        window_->warpPointer(static_cast<int>(start.x), static_cast<int>(start.y));
        display_ = std::make_shared<XTestDisplayOwner>();
        sink_ = std::make_unique<XTestPointerSink>(display_);
        ASSERT_NE(display_->display(), nullptr) << "no XTEST on " << testDisplayName();
        ASSERT_EQ(window_->pointerPosition(), pixelOf(start));
        window_->discardEvents();
    }

    void moveBy(double dx, double dy) { sink_->move({dx, dy}); }

    /// The pointer as other clients see it once the server has handled all the sink sent (a
    /// round trip on the sink's connection).
    std::pair<int, int> pointerSeenByOthers() {
        EXPECT_EQ(display_->display()->waitingEvents(), 0U) << "the test server took no more";
        XSync(display_->display()->handle(), False);
        return window_->pointerPosition();
    }

    /// Every event up to the motion to the marker, which is posted last.
    std::vector<XEvent> eventsUntilMarker() {
        const auto [x, y] = pointerSeenByOthers();
        sink_->move({marker.x - x, marker.y - y});
        auto events = window_->eventsThrough([](const XEvent& event) {
            return event.type == MotionNotify && event.xmotion.x_root == marker.x &&
                   event.xmotion.y_root == marker.y;
        });
        EXPECT_TRUE(events.has_value()) << "the marker motion never arrived";
        return events.value_or(std::vector<XEvent>{});
    }

    std::unique_ptr<ScreenCoveringWindow> window_;
    std::shared_ptr<XTestDisplayOwner> display_;
    std::unique_ptr<XTestPointerSink> sink_;
};

TEST_F(XTestPointerSinkXvfbTest, MovesThePointerByTheWholeMotionWhereOtherClientsSeeIt) {
    // Unaccelerated: the server's default acceleration (twice the motion past 4 pixels) would
    // take a long relative motion much farther.
    sink_->move({312, 187});

    EXPECT_EQ(pointerSeenByOthers(), (std::pair{412, 287}));
    EXPECT_EQ(xdotoolPointerPosition(), (std::pair{412, 287}));
}

TEST_F(XTestPointerSinkXvfbTest, PlacesAFractionalMoveOnTheNearestPixel) {
    sink_->move({200.4, 100.6});

    EXPECT_EQ(pointerSeenByOthers(), (std::pair{300, 201}));
}

TEST_F(XTestPointerSinkXvfbTest, ManySmallMovesAddUpExactly) {
    constexpr int moves = 10;
    for (int move = 0; move < moves; ++move) {
        moveBy(0.3, -0.7);
    }

    EXPECT_EQ(pointerSeenByOthers(), (std::pair{103, 93}));
}

struct OtherMotionCase {
    std::string name;
    std::function<void(ScreenCoveringWindow&, int x, int y)> movePointerTo;
};

void PrintTo(const OtherMotionCase& motionCase, std::ostream* output) {
    *output << motionCase.name;
}

class XTestPointerSinkOtherMotionXvfbTest : public XTestPointerSinkXvfbTest,
                                            public ::testing::WithParamInterface<OtherMotionCase> {
};

// The user moving the real mouse between the controller's moves: both motions count in full, and
// the controller's fractions still add up exactly around the user's motion.
TEST_P(XTestPointerSinkOtherMotionXvfbTest, MotionByOthersBetweenMovesAddsToTheSinksOwn) {
    moveBy(50.4, 50.4);  // at (150, 150), 0.4 pixel carried
    ASSERT_EQ(pointerSeenByOthers(), (std::pair{150, 150}));

    GetParam().movePointerTo(*window_, 400, 300);
    for (int move = 0; move < 10; ++move) {
        moveBy(0.3, -0.7);  // (150.4, 150.4) to (153.4, 143.4): 3 and -7 whole pixels
    }
    EXPECT_EQ(pointerSeenByOthers(), (std::pair{403, 293}));

    GetParam().movePointerTo(*window_, 700, 500);
    moveBy(-20.5, 10.5);
    EXPECT_EQ(pointerSeenByOthers(), (std::pair{680, 511}));
}

void xdotoolMoves(ScreenCoveringWindow&, int x, int y) {
    const std::string command =
        "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y);
    ASSERT_EQ(std::system(command.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Others, XTestPointerSinkOtherMotionXvfbTest,
                         ::testing::Values(OtherMotionCase{"warp_by_another_client",
                                                           &ScreenCoveringWindow::warpPointer},
                                           OtherMotionCase{"xtest_motion_by_another_client",
                                                           &ScreenCoveringWindow::fakeMotion},
                                           OtherMotionCase{"xdotool", xdotoolMoves}),
                         [](const auto& row) { return row.param.name; });

// However much others move the pointer, and however far the controller pushes it past an edge,
// every controller move lands exactly where the pointer was plus the move (held on the screen).
// Each row repeats one pattern of outside motion followed by controller moves often enough that
// a position account of 16 bits would have drifted to its limit several times over.
struct OutsideMotionCase {
    std::string name;
    ScreenPoint start;
    int repetitions;
    std::function<void(ScreenCoveringWindow&)> outsideMotion;
    std::vector<PointerDelta> controllerMoves;  // their sum is whole pixels
};

void PrintTo(const OutsideMotionCase& motionCase, std::ostream* output) {
    *output << motionCase.name;
}

class XTestPointerSinkOutsideMotionXvfbTest
    : public XTestPointerSinkXvfbTest,
      public ::testing::WithParamInterface<OutsideMotionCase> {};

/// The pixel a controller move lands on: the pointer's pixel plus the move's whole pixels
/// (nearest, halves up, fractions carried from `carried`), held on the screen.
int landing(int from, double& carried, double delta, int size) {
    const double reached = carried + delta;
    const double whole = std::floor(reached + 0.5);
    carried = reached - whole;
    return std::clamp(from + static_cast<int>(whole), 0, size - 1);
}

TEST_P(XTestPointerSinkOutsideMotionXvfbTest, EveryControllerMoveLandsAfterAnyOutsideMotion) {
    const auto& row = GetParam();
    window_->warpPointer(static_cast<int>(row.start.x), static_cast<int>(row.start.y));
    double carriedX = 0.0;
    double carriedY = 0.0;
    for (int repetition = 0; repetition < row.repetitions; ++repetition) {
        row.outsideMotion(*window_);
        auto [x, y] = window_->pointerPosition();
        for (const PointerDelta& move : row.controllerMoves) {
            moveBy(move.dx, move.dy);
            x = landing(x, carriedX, move.dx, window_->screenWidth());
            y = landing(y, carriedY, move.dy, window_->screenHeight());
            ASSERT_EQ(pointerSeenByOthers(), (std::pair{x, y}))
                << "repetition " << repetition << ", move (" << move.dx << ", " << move.dy << ")";
        }
    }
}

OutsideMotionCase edgePush(std::string name, int towardX, int towardY) {
    // The controller pushes 2000 px past the edge and comes back 15 px; another client then
    // pushes past the edge too and pulls the pointer 600 px back in.
    const double x = towardX;
    const double y = towardY;
    return {std::move(name),
            {640, 400},
            25,
            [towardX, towardY](ScreenCoveringWindow& window) {
                window.fakeRelativeMotion(towardX * 5000, towardY * 5000);
                window.fakeRelativeMotion(-towardX * 600, -towardY * 600);
            },
            {{x * 700.5, y * 700.5}, {x * 1299.5, y * 1299.5}, {-x * 15, -y * 15}}};
}

INSTANTIATE_TEST_SUITE_P(
    Outside, XTestPointerSinkOutsideMotionXvfbTest,
    ::testing::Values(
        OutsideMotionCase{"forty_warps_of_minus_1200_px",
                          {1240, 400},
                          40,
                          [](ScreenCoveringWindow& window) { window.warpPointerBy(-1200, 0); },
                          {{300.25, 0.5}, {299.5, -0.5}, {300.75, 0.25}, {299.5, -0.25}}},
        OutsideMotionCase{
            "xtest_motion_of_another_client_summing_to_100000_px",
            {1150, 750},
            100,
            [](ScreenCoveringWindow& window) { window.fakeRelativeMotion(-1000, -700); },
            {{250.5, 175.25}, {249.5, 174.75}, {500, 350}}},
        edgePush("pushes_against_the_left_edge", -1, 0),
        edgePush("pushes_against_the_right_edge", 1, 0),
        edgePush("pushes_against_the_top_edge", 0, -1),
        edgePush("pushes_against_the_bottom_edge", 0, 1)),
    [](const auto& row) { return row.param.name; });

TEST_F(XTestPointerSinkXvfbTest, APointerHeldAtTheScreenEdgeMovesBackAtOnce) {
    moveBy(-start.x - 50.5, 0);
    EXPECT_EQ(pointerSeenByOthers(), (std::pair{0, static_cast<int>(start.y)}));

    moveBy(10, 0);
    EXPECT_EQ(pointerSeenByOthers(), (std::pair{10, static_cast<int>(start.y)}));

    const int rightmost = window_->screenWidth() - 1;
    moveBy(window_->screenWidth() + 80.25, 0);
    EXPECT_EQ(pointerSeenByOthers(), (std::pair{rightmost, static_cast<int>(start.y)}));
    moveBy(-10, 0);
    EXPECT_EQ(pointerSeenByOthers(), (std::pair{rightmost - 10, static_cast<int>(start.y)}));
}

TEST_F(XTestPointerSinkXvfbTest, TargetsBeyondTheProtocolsRangeAreHeldAtItsLimit) {
    moveBy(1e12, -1e12);
    EXPECT_EQ(pointerSeenByOthers(), (std::pair{window_->screenWidth() - 1, 0}));
    moveBy(std::numeric_limits<double>::infinity(), 0);  // posts nothing
    moveBy(-5, 5);
    EXPECT_EQ(pointerSeenByOthers(), (std::pair{window_->screenWidth() - 6, 5}));
}

TEST_F(XTestPointerSinkXvfbTest, ADragIsMotionWithTheButtonHeld) {
    sink_->press(PointerButton::left);
    moveBy(5, 0);
    sink_->release(PointerButton::left);

    const auto events =
        window_->eventsThrough([](const XEvent& event) { return event.type == ButtonRelease; });
    ASSERT_TRUE(events.has_value()) << "the release never arrived";
    ASSERT_EQ(events->size(), 3U);
    EXPECT_EQ((*events)[0].type, ButtonPress);
    EXPECT_EQ((*events)[0].xbutton.button, 1U);
    EXPECT_EQ(pixelOf(start),
              (std::pair{(*events)[0].xbutton.x_root, (*events)[0].xbutton.y_root}));
    EXPECT_EQ((*events)[1].type, MotionNotify);
    EXPECT_EQ((*events)[1].xmotion.x_root, start.x + 5);
    EXPECT_NE((*events)[1].xmotion.state & Button1Mask, 0U) << "moved without the button held";
    EXPECT_EQ((*events)[2].xbutton.button, 1U);
}

struct ClickCase {
    std::string name;
    PointerButton button;
    unsigned int xButton;
};

void PrintTo(const ClickCase& clickCase, std::ostream* output) {
    *output << clickCase.name;
}

class XTestPointerSinkClickXvfbTest : public XTestPointerSinkXvfbTest,
                                      public ::testing::WithParamInterface<ClickCase> {};

TEST_P(XTestPointerSinkClickXvfbTest, PressAndReleaseArriveWithTheXButtonWhereThePointerIs) {
    constexpr ScreenPoint elsewhere{321, 234};
    moveBy(elsewhere.x - start.x, elsewhere.y - start.y);
    sink_->press(GetParam().button);
    sink_->release(GetParam().button);

    std::vector<std::pair<int, unsigned int>> buttons;
    for (const XEvent& event : eventsUntilMarker()) {
        if (event.type == ButtonPress || event.type == ButtonRelease) {
            buttons.emplace_back(event.type, event.xbutton.button);
            EXPECT_EQ(pixelOf(elsewhere), (std::pair{event.xbutton.x_root, event.xbutton.y_root}));
        }
    }
    const unsigned int xButton = GetParam().xButton;
    EXPECT_EQ(buttons, (std::vector<std::pair<int, unsigned int>>{{ButtonPress, xButton},
                                                                  {ButtonRelease, xButton}}));
}

INSTANTIATE_TEST_SUITE_P(Buttons, XTestPointerSinkClickXvfbTest,
                         ::testing::Values(ClickCase{"left", PointerButton::left, 1},
                                           ClickCase{"right", PointerButton::right, 3},
                                           ClickCase{"middle", PointerButton::middle, 2}),
                         [](const auto& row) { return row.param.name; });

struct ScrollCase {
    std::string name;
    std::vector<std::pair<std::int32_t, std::int32_t>> verticalAndHorizontal;
    std::vector<unsigned int> wheelButtons;
};

void PrintTo(const ScrollCase& scrollCase, std::ostream* output) {
    *output << scrollCase.name;
}

class XTestPointerSinkScrollXvfbTest : public XTestPointerSinkXvfbTest,
                                       public ::testing::WithParamInterface<ScrollCase> {};

constexpr auto step = static_cast<std::int32_t>(WheelStepCarry::pixelsPerStep);

TEST_P(XTestPointerSinkScrollXvfbTest, WheelStepsArriveAsButtonClicks) {
    for (const auto& [vertical, horizontal] : GetParam().verticalAndHorizontal) {
        sink_->scroll({.dx = horizontal, .dy = vertical});
    }

    std::vector<std::pair<int, unsigned int>> clicks;
    for (const XEvent& event : eventsUntilMarker()) {
        if (event.type == ButtonPress || event.type == ButtonRelease) {
            clicks.emplace_back(event.type, event.xbutton.button);
        }
    }
    std::vector<std::pair<int, unsigned int>> expected;
    for (const unsigned int button : GetParam().wheelButtons) {
        expected.insert(expected.end(), {{ButtonPress, button}, {ButtonRelease, button}});
    }
    EXPECT_EQ(clicks, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Wheel, XTestPointerSinkScrollXvfbTest,
    ::testing::Values(ScrollCase{"positive_vertical_scrolls_down", {{step, 0}}, {5}},
                      ScrollCase{"negative_vertical_scrolls_up", {{-2 * step, 0}}, {4, 4}},
                      ScrollCase{"positive_horizontal_scrolls_right", {{0, step}}, {7}},
                      ScrollCase{"negative_horizontal_scrolls_left", {{0, -step}}, {6}},
                      ScrollCase{"each_axis_carries_its_own_remainder",
                                 {{step / 2, -step / 2}, {step / 2, -step / 2}},
                                 {5, 6}},
                      ScrollCase{"less_than_a_step_posts_nothing_yet", {{step - 1, 1 - step}}, {}}),
    [](const auto& row) { return row.param.name; });

/// A private server of the test's own, which the test stops and lets go on, and a sink on it.
class XTestPointerSinkPausedServerXvfbTest : public ::testing::Test {
  protected:
    /// Starts the server and the sink (the sink's display owner with `watcher`, when given,
    /// which the fixture keeps until the display owner is gone) and reads where the pointer
    /// starts.
    void start(std::unique_ptr<DescriptorWatcher> watcher = nullptr) {
        watcher_ = std::move(watcher);
        server_ = PrivateXvfb::start(PrivateXvfb::XTest::offered);
        ASSERT_NE(server_, nullptr) << "Xvfb did not start";
        display_ = std::make_shared<XTestDisplayOwner>(
            server_->displayName(), XTestDisplayOwner::Clock::now, watcher_.get());
        sink_ = std::make_unique<XTestPointerSink>(display_);
        ASSERT_NE(display_->display(), nullptr) << "connected before the test pauses the server";
        const auto seen = SeenPointer::readFrom(server_->displayName());
        ASSERT_TRUE(seen.has_value());
        origin_ = ScreenPoint{static_cast<double>(seen->x), static_cast<double>(seen->y)};
    }

    std::size_t waitingEvents() const { return display_->display()->waitingEvents(); }

    /// The pointer as another client sees it once the server has taken every event; nothing
    /// while events still wait.
    std::optional<SeenPointer> seenOnceAllLanded() const {
        if (waitingEvents() > 0) {
            return std::nullopt;
        }
        XSync(display_->display()->handle(), False);
        return SeenPointer::readFrom(server_->displayName());
    }

    std::unique_ptr<DescriptorWatcher> watcher_;
    std::unique_ptr<PrivateXvfb> server_;
    std::shared_ptr<XTestDisplayOwner> display_;
    std::unique_ptr<XTestPointerSink> sink_;
    std::optional<ScreenPoint> origin_;
};

// A server that stops reading holds nothing up: events wait, motion summed and buttons in order,
// and all of it lands once the server reads again.
TEST_F(XTestPointerSinkPausedServerXvfbTest, EventsForAServerThatStoppedReadingWaitAndAllLand) {
    start();
    auto& sink = *sink_;
    const auto& origin = origin_;

    server_->pause();
    constexpr int moves = 8192;  // by (1/32, -1/64) px each: (256, -128) in all
    const auto began = std::chrono::steady_clock::now();
    for (int move = 0; move < moves; ++move) {
        sink.move({1.0 / 32, -1.0 / 64});
        if (move % 512 == 0) {
            sink.press(PointerButton::right);
            sink.release(PointerButton::right);
        }
    }
    const auto took = std::chrono::steady_clock::now() - began;
    const std::size_t waiting = waitingEvents();
    server_->resume();

    EXPECT_LT(took, std::chrono::seconds(2)) << "posting waited for the server";
    EXPECT_GT(waiting, 0U) << "the socket took every event for a stopped server";
    EXPECT_LE(waiting, 3U * 16 + 1) << "motion was not merged";
    // Without a descriptor watcher, what waits goes with the next event posted.
    for (int attempt = 0; attempt < 200 && waitingEvents() > 0; ++attempt) {
        sink.move({0, 0});
        sink.move({1, 1});
        sink.move({-1, -1});
        XSync(display_->display()->handle(), False);
    }
    const auto seen = seenOnceAllLanded();
    ASSERT_TRUE(seen.has_value()) << "events still wait";
    EXPECT_EQ(seen->location(), (std::pair{static_cast<int>(origin->x) + moves / 32,
                                           static_cast<int>(origin->y) - moves / 64}));
    EXPECT_EQ(seen->buttons & Button3Mask, 0U) << "a press went without its release";
}

// A server stopped for long: button events past the limit are dropped a press with its release,
// so no button is left held, while the motion keeps its sum.
TEST_F(XTestPointerSinkPausedServerXvfbTest, ButtonsPastTheLimitGoWithTheirReleasesNoneStaysHeld) {
    start();
    auto& sink = *sink_;
    const auto& origin = origin_;

    server_->pause();
    for (int click = 0; click < static_cast<int>(XTestDisplay::maximumWaitingButtons); ++click) {
        sink.press(click % 2 == 0 ? PointerButton::left : PointerButton::right);
        sink.press(PointerButton::middle);
        sink.move({1, 0});
        sink.release(PointerButton::middle);
        sink.release(click % 2 == 0 ? PointerButton::left : PointerButton::right);
    }
    const std::size_t waiting = waitingEvents();
    server_->resume();

    EXPECT_LE(waiting, 2 * XTestDisplay::maximumWaitingButtons + 2);
    for (int attempt = 0; attempt < 2000 && waitingEvents() > 0; ++attempt) {
        sink.move({0, 1});
        sink.move({0, -1});
        XSync(display_->display()->handle(), False);
    }
    const auto seen = seenOnceAllLanded();
    ASSERT_TRUE(seen.has_value()) << "events still wait";
    EXPECT_EQ(seen->buttons & (Button1Mask | Button2Mask | Button3Mask), 0U)
        << "a button stayed held";
    EXPECT_EQ(seen->x, DisplayWidth(display_->display()->handle(), 0) - 1) << "motion was lost";
    EXPECT_EQ(seen->y, static_cast<int>(origin->y));
}

/// A descriptor watcher that the test runs by hand: it says whether write readiness is wanted
/// and calls back when the test finds the descriptor writable.
class HandRunDescriptorWatcher final : public DescriptorWatcher {
  public:
    class Watch final : public DescriptorWatch {
      public:
        Watch(HandRunDescriptorWatcher& owner, int descriptor, std::function<void()> ready)
            : owner_(owner), descriptor_(descriptor), ready_(std::move(ready)) {
            owner_.watch_ = this;
        }
        ~Watch() override { owner_.watch_ = nullptr; }
        void setInterest(bool, bool write) override { wantsWrite_ = write; }

        HandRunDescriptorWatcher& owner_;
        int descriptor_;
        std::function<void()> ready_;
        bool wantsWrite_ = false;
    };

    std::unique_ptr<DescriptorWatch> watch(int descriptor, std::function<void()> ready) override {
        return std::make_unique<Watch>(*this, descriptor, std::move(ready));
    }

    bool wantsWrite() const { return watch_ != nullptr && watch_->wantsWrite_; }

    /// Calls back while write readiness is wanted and the descriptor is writable, as an event
    /// loop would, for at most `timeout`.
    void runUntilSatisfied(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (wantsWrite() && std::chrono::steady_clock::now() < deadline) {
            pollfd socket{watch_->descriptor_, POLLOUT, 0};
            if (poll(&socket, 1, 100) == 1) {
                watch_->ready_();
            }
        }
    }

  private:
    Watch* watch_ = nullptr;
};

TEST_F(XTestPointerSinkPausedServerXvfbTest, WhatWaitsGoesWhenTheWatcherFindsTheSocketWritable) {
    auto ownedWatcher = std::make_unique<HandRunDescriptorWatcher>();
    auto& watcher = *ownedWatcher;
    start(std::move(ownedWatcher));
    auto& sink = *sink_;
    const auto& origin = origin_;

    server_->pause();
    for (int move = 0; move < 4096; ++move) {
        sink.move({-1.0 / 32, 1.0 / 32});  // (-128, 128) in all
    }
    sink.press(PointerButton::left);
    EXPECT_TRUE(watcher.wantsWrite()) << "nothing waits for the stopped server";
    server_->resume();
    watcher.runUntilSatisfied(std::chrono::seconds(5));  // no event is posted meanwhile

    EXPECT_FALSE(watcher.wantsWrite());
    const auto seen = seenOnceAllLanded();
    ASSERT_TRUE(seen.has_value()) << "events still wait";
    EXPECT_EQ(seen->location(),
              (std::pair{static_cast<int>(origin->x) - 128, static_cast<int>(origin->y) + 128}));
    EXPECT_NE(seen->buttons & Button1Mask, 0U) << "the press behind the motion never went";
    sink.release(PointerButton::left);
}

}  // namespace
}  // namespace nimbletrace
