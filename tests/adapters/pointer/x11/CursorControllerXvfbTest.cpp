// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/pointer/CursorController.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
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
#include "adapters/pointer/x11/XTestPointerSink.hpp"
#include "core/protocol/InputMessage.hpp"
#include "support/ManualScheduler.hpp"

namespace nimbletrace {
namespace {

using Kind = InputMessage::Kind;

constexpr ScreenPoint start{200, 200};
constexpr ScreenPoint marker{611, 433};
constexpr std::int64_t primaryButton = 0;

InputMessage message(Kind kind, double dx = 0, double dy = 0) {
    return InputMessage{.kind = kind, .dx = dx, .dy = dy, .button = primaryButton};
}

class CursorControllerXvfbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(testDisplayName(), nullptr) << missingTestDisplayMessage;
        window_ = ScreenCoveringWindow::open();
        ASSERT_NE(window_, nullptr) << "the test window never showed on " << testDisplayName();
        window_->warpPointer(static_cast<int>(start.x), static_cast<int>(start.y));
        display_ = std::make_shared<XTestDisplayOwner>();
        ASSERT_NE(display_->display(), nullptr) << "no XTEST on " << testDisplayName();
        sink_ = std::make_unique<XTestPointerSink>(display_);
        controller_ = std::make_unique<CursorController>(*sink_, scheduler_);
        ASSERT_EQ(window_->pointerPosition(), (std::pair{200, 200}));
        window_->discardEvents();
    }

    /// Every event up to a motion to the marker, posted after everything else.
    std::vector<XEvent> eventsUntilMarker() {
        XSync(display_->display()->handle(), False);  // the server has taken all the sink sent
        const auto [x, y] = window_->pointerPosition();
        sink_->move({marker.x - x, marker.y - y});
        auto events = window_->eventsThrough([](const XEvent& event) {
            return event.type == MotionNotify && event.xmotion.x_root == marker.x &&
                   event.xmotion.y_root == marker.y;
        });
        EXPECT_TRUE(events.has_value()) << "the marker motion never arrived";
        if (events) {
            events->pop_back();
        }
        return events.value_or(std::vector<XEvent>{});
    }

    testing::ManualScheduler scheduler_;
    std::unique_ptr<ScreenCoveringWindow> window_;
    std::shared_ptr<XTestDisplayOwner> display_;
    std::unique_ptr<XTestPointerSink> sink_;
    std::unique_ptr<CursorController> controller_;
};

TEST_F(CursorControllerXvfbTest, ADragFromTheControllerHoldsTheButtonWhileThePointerMoves) {
    controller_->handle(message(Kind::mouseDown), false);
    controller_->handle(message(Kind::move, 5.5, -2.25), false);
    controller_->handle(message(Kind::move, 4.5, 2.25), false);
    controller_->handle(message(Kind::mouseUp), false);

    const auto events = eventsUntilMarker();
    ASSERT_EQ(events.size(), 4U);
    EXPECT_EQ(events[0].type, ButtonPress);
    EXPECT_EQ(events[0].xbutton.button, 1U);
    EXPECT_EQ((std::pair{events[0].xbutton.x_root, events[0].xbutton.y_root}),
              (std::pair{200, 200}));
    for (const XEvent& motion : {events[1], events[2]}) {
        EXPECT_EQ(motion.type, MotionNotify);
        EXPECT_NE(motion.xmotion.state & Button1Mask, 0U) << "moved without the button held";
    }
    EXPECT_EQ(events[3].type, ButtonRelease);
    EXPECT_EQ(events[3].xbutton.button, 1U);
    EXPECT_EQ((std::pair{events[3].xbutton.x_root, events[3].xbutton.y_root}),
              (std::pair{210, 200}))
        << "the fractional moves did not add up";
    EXPECT_TRUE(controller_->pressedButtons().empty());
}

struct ScrollCase {
    std::string name;
    double dx;
    double dy;
    bool invertScrolling;
    std::vector<unsigned int> wheelButtons;
};

void PrintTo(const ScrollCase& scrollCase, std::ostream* output) {
    *output << scrollCase.name;
}

class CursorControllerScrollXvfbTest : public CursorControllerXvfbTest,
                                       public ::testing::WithParamInterface<ScrollCase> {};

constexpr double step = WheelStepCarry::pixelsPerStep;

TEST_P(CursorControllerScrollXvfbTest, AScrollArrivesAsWheelClicks) {
    controller_->handle(message(Kind::scroll, GetParam().dx, GetParam().dy),
                        GetParam().invertScrolling);

    std::vector<unsigned int> presses;
    for (const XEvent& event : eventsUntilMarker()) {
        if (event.type == ButtonPress) {
            presses.push_back(event.xbutton.button);
        }
    }
    EXPECT_EQ(presses, GetParam().wheelButtons);
}

INSTANTIATE_TEST_SUITE_P(
    Wheel, CursorControllerScrollXvfbTest,
    ::testing::Values(ScrollCase{"positive_dy_scrolls_down", 0, 2 * step + 0.9, false, {5, 5}},
                      ScrollCase{"inverted_positive_dy_scrolls_up", 0, 2 * step, true, {4, 4}},
                      ScrollCase{"positive_dx_scrolls_right", step, 0, false, {7}},
                      ScrollCase{"inverted_positive_dx_scrolls_left", step, 0, true, {6}},
                      ScrollCase{"a_long_swipe_posts_every_step", 0, 1200, false,
                                 std::vector<unsigned int>(24, 5)}),
    [](const auto& row) { return row.param.name; });

// A finger that scrolls slowly sends amounts below a pixel; the controller carries the fractions,
// so they reach the wheel-step carry whole: 100 x 0.5 points are 50, one wheel step. (20 x 0.5
// are 10 points, a fifth of a step, which the wheel carries without a click yet.)
TEST_F(CursorControllerXvfbTest, SlowScrollingAddsUpToWheelSteps) {
    for (int message = 0; message < 100; ++message) {
        controller_->handle(InputMessage{.kind = Kind::scroll, .dx = 0, .dy = 0.5}, false);
    }

    std::vector<unsigned int> presses;
    for (const XEvent& event : eventsUntilMarker()) {
        if (event.type == ButtonPress) {
            presses.push_back(event.xbutton.button);
        }
    }
    EXPECT_EQ(presses, (std::vector<unsigned int>{5}));
}

/// The desktop's scale on a server of the test's own (the shared test display must keep 1x for
/// the tests beside it), set as a desktop sets it: Xft.dpi in the resource database, by xrdb.
class CursorControllerScaledDesktopXvfbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = PrivateXvfb::start(PrivateXvfb::XTest::offered);
        ASSERT_NE(server_, nullptr) << "Xvfb did not start";
        display_ = std::make_shared<XTestDisplayOwner>(server_->displayName());
        // Connected from the start, as a desktop's clients are: a server whose last client
        // leaves resets, and the resource database with it.
        ASSERT_NE(display_->display(), nullptr);
        sink_ = std::make_unique<XTestPointerSink>(display_);
        controller_ = std::make_unique<CursorController>(*sink_, scheduler_);
    }

    void setDpi(int dpi) {
        const std::string command = "echo 'Xft.dpi: " + std::to_string(dpi) + "' | xrdb -display " +
                                    server_->displayName() + " -merge -";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    /// How far one controller move of `points` moves the pointer, in device pixels.
    int pixelsMovedBy(double points) {
        const auto before = SeenPointer::readFrom(server_->displayName());
        controller_->handle(InputMessage{.kind = Kind::move, .dx = points, .dy = 0}, false);
        XSync(display_->display()->handle(), False);
        const auto after = SeenPointer::readFrom(server_->displayName());
        return before && after ? after->x - before->x : -1;
    }

    testing::ManualScheduler scheduler_;
    std::unique_ptr<PrivateXvfb> server_;
    std::shared_ptr<XTestDisplayOwner> display_;
    std::unique_ptr<XTestPointerSink> sink_;
    std::unique_ptr<CursorController> controller_;
};

TEST_F(CursorControllerScaledDesktopXvfbTest, MovesArePointsTimesTheDesktopsScale) {
    EXPECT_EQ(pixelsMovedBy(10), 10) << "no Xft.dpi is 1x";

    setDpi(192);
    EXPECT_EQ(pixelsMovedBy(10), 20) << "Xft.dpi 192 is a 2x desktop";

    setDpi(96);  // while the sink's connection is open: the server tells it of the change
    EXPECT_EQ(pixelsMovedBy(10), 10);

    setDpi(144);
    EXPECT_EQ(pixelsMovedBy(10), 15);
    // 0.75 px each: the nearest pixel of the sum, halves up, the rest carried.
    EXPECT_EQ(pixelsMovedBy(0.5), 1) << "0.75 px in all";
    EXPECT_EQ(pixelsMovedBy(0.5), 1) << "1.5 px in all";
    EXPECT_EQ(pixelsMovedBy(0.5), 0) << "2.25 px in all";

    // A connection opened on a scaled desktop has the scale from the start.
    auto fresh = std::make_shared<XTestDisplayOwner>(server_->displayName());
    ASSERT_NE(fresh->display(), nullptr);
    controller_.reset();
    sink_ = std::make_unique<XTestPointerSink>(fresh);
    display_ = fresh;
    controller_ = std::make_unique<CursorController>(*sink_, scheduler_);
    EXPECT_EQ(pixelsMovedBy(10), 15);
}

}  // namespace
}  // namespace nimbletrace
