// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/portal/PortalInputQueue.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace nimbletrace {
namespace {

using Motion = PortalPointerMotion;
using Button = PortalPointerButton;
using Axis = PortalPointerAxis;

/// Everything the queue hands out for sending, with the portal answering each call at once.
std::vector<PortalInput> drain(PortalInputQueue& queue) {
    // Inputs are collected in the order they would go to the portal, so a test can check both
    // their merging and their places by index.
    std::vector<PortalInput> sent;
    // Each delivered() call answers the input on its way and hands out the next waiting one, which
    // is then on its way itself. An empty result ends the loop once nothing waits.
    for (auto next = queue.delivered(); next; next = queue.delivered()) {
        sent.push_back(*next);
    }
    return sent;
}

TEST(PortalInputQueueTest, SendsAtOnceWhenNothingIsOnItsWay) {
    PortalInputQueue queue;
    // add() returns the input when it may be sent now and nothing when it has to wait, so the
    // result tells the caller whether to send.
    const auto now = queue.add(Button{272, true});
    ASSERT_TRUE(now);
    EXPECT_EQ(std::get<Button>(*now).button, 272);
    // Nothing waits behind the press, so its answer brings no new input, but it has to be reported
    // before the release below may go out at once.
    EXPECT_FALSE(queue.delivered());
    EXPECT_TRUE(queue.add(Button{272, false})) << "the answer freed the way";
}

TEST(PortalInputQueueTest, AButtonWaitsForTheCallBeforeItAndKeepsItsPlace) {
    PortalInputQueue queue;
    ASSERT_TRUE(queue.add(Button{273, true}));
    EXPECT_FALSE(queue.add(Button{273, false}));
    EXPECT_FALSE(queue.add(Motion{1, 2}));

    const auto sent = drain(queue);
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_FALSE(std::get<Button>(sent[0]).pressed);
    EXPECT_EQ(std::get<Motion>(sent[1]).dx, 1);
}

// The first motion is sent at once and stays out of the sums. The next two merge to dx 0.25 +
// 0.125 = 0.375 and dy 0.5 - 1 = -0.5. The button keeps motion (3, 4) apart from them, and the
// scrolls add up to 510/256. These are exact binary fractions, so comparing doubles with EXPECT_EQ
// holds.
TEST(PortalInputQueueTest, WaitingMotionAndScrollAddUpButNeverAcrossAButton) {
    PortalInputQueue queue;
    ASSERT_TRUE(queue.add(Motion{0.25, 0}));
    queue.add(Motion{0.25, 0.5});
    queue.add(Motion{0.125, -1});
    queue.add(Button{272, true});
    queue.add(Motion{3, 4});
    queue.add(Axis{0, 250.0 / 256});
    queue.add(Axis{0, 260.0 / 256});

    const auto sent = drain(queue);
    ASSERT_EQ(sent.size(), 4U);
    EXPECT_EQ(std::get<Motion>(sent[0]).dx, 0.375);
    EXPECT_EQ(std::get<Motion>(sent[0]).dy, -0.5);
    EXPECT_TRUE(std::get<Button>(sent[1]).pressed);
    EXPECT_EQ(std::get<Motion>(sent[2]).dx, 3);
    EXPECT_EQ(std::get<Axis>(sent[3]).dy, 510.0 / 256);
}

// Scroll 2 and the end marker merge into one input with dy 2 and finish set. That closes it to
// later scrolls, so (0, 3) and (1, 0) form a second input, (1, 3), without finish.
TEST(PortalInputQueueTest, AScrollSeriesEndTakesTheScrollBeforeItButNothingAfter) {
    PortalInputQueue queue;
    ASSERT_TRUE(queue.add(Motion{1, 0}));
    queue.add(Axis{0, 2});
    queue.add(Axis{0, 0, true});
    queue.add(Axis{0, 3});
    queue.add(Axis{1, 0});

    const auto sent = drain(queue);
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(std::get<Axis>(sent[0]).dy, 2);
    EXPECT_TRUE(std::get<Axis>(sent[0]).finish) << "the series' end was lost in the merge";
    EXPECT_EQ(std::get<Axis>(sent[1]).dx, 1);
    EXPECT_EQ(std::get<Axis>(sent[1]).dy, 3);
    EXPECT_FALSE(std::get<Axis>(sent[1]).finish) << "the next series ended before it began";
}

// The first press is on its way and takes no waiting place. Buttons do not merge, so twice the
// maximum is offered to the backlog and exactly the maximum comes out.
TEST(PortalInputQueueTest, APortalThatStopsAnsweringHoldsOnlyABoundedBacklog) {
    PortalInputQueue queue;
    ASSERT_TRUE(queue.add(Button{272, true}));
    for (std::size_t i = 0; i < 2 * PortalInputQueue::maximumWaiting; ++i) {
        queue.add(Button{272, i % 2 == 0});
    }
    EXPECT_EQ(drain(queue).size(), PortalInputQueue::maximumWaiting);
}

TEST(PortalInputQueueTest, ClearingForgetsTheWaitingAndTheCallOnItsWay) {
    PortalInputQueue queue;
    ASSERT_TRUE(queue.add(Button{272, true}));
    queue.add(Button{272, false});
    queue.clear();
    // The release queued before clear() must not come out here, or it would reach a session that
    // never saw its press.
    EXPECT_FALSE(queue.delivered());
    EXPECT_TRUE(queue.add(Motion{1, 1})) << "a new session sends at once";
}

}  // namespace
}  // namespace nimbletrace
