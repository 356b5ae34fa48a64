// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/pointer/CursorController.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ScreenCoveringWindow.hpp"
#include "TestDisplay.hpp"
#include "adapters/pointer/x11/WheelStepCarry.hpp"
#include "adapters/pointer/x11/XTestPointerSink.hpp"
#include "core/protocol/InputMessage.hpp"

namespace nimbletrace {
namespace {

using Kind = InputMessage::Kind;

constexpr PointerLocation start{200, 200};
constexpr PointerLocation marker{611, 433};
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
        sink_ = XTestPointerSink::open();
        ASSERT_NE(sink_, nullptr) << "no XTEST on " << testDisplayName();
        controller_ = std::make_unique<CursorController>(*sink_);
        ASSERT_EQ(sink_->currentLocation(), start);
        window_->discardEvents();
    }

    /// Every event up to a motion to the marker, posted after everything else.
    std::vector<XEvent> eventsUntilMarker() {
        const auto here = sink_->currentLocation();
        EXPECT_TRUE(here.has_value());
        if (here) {
            sink_->move(marker, {marker.x - here->x, marker.y - here->y});
        }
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

    std::unique_ptr<ScreenCoveringWindow> window_;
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

}  // namespace
}  // namespace nimbletrace
