// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/XTestDisplayOwner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

// After gtest: Xlib's macros (None among them) break gtest's headers.
#include <X11/Xlib.h>

#include "PrivateXvfb.hpp"
#include "SeenPointer.hpp"
#include "adapters/pointer/x11/X11PointerPermission.hpp"
#include "adapters/pointer/x11/XTestPointerSink.hpp"

namespace nimbletrace {
namespace {

/// A sink and a permission sharing one display owner on a server that the test restarts.
class XTestDisplayOwnerXvfbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = PrivateXvfb::start(PrivateXvfb::XTest::offered);
        ASSERT_NE(server_, nullptr) << "Xvfb did not start";
        display_ = std::make_shared<XTestDisplayOwner>(server_->displayName());
        sink_ = std::make_unique<XTestPointerSink>(display_);
        permission_ = std::make_unique<X11PointerPermission>(display_);
        ASSERT_TRUE(permission_->isGranted());
        moveTo(100, 100);
        ASSERT_EQ(pointerSeenByAnotherClient(), (std::pair{100, 100}));
    }

    /// Moves by the difference between where another client sees the pointer and (x, y).
    void moveTo(int x, int y) {
        const auto here = pointerSeenByAnotherClient().value_or(std::pair{0, 0});
        sink_->move({static_cast<double>(x - here.first), static_cast<double>(y - here.second)});
    }

    /// The pointer as a client of its own sees it; nothing when the server does not answer.
    std::optional<std::pair<int, int>> pointerSeenByAnotherClient() const {
        const auto seen = SeenPointer::readFrom(server_->displayName());
        return seen ? std::optional(seen->location()) : std::nullopt;
    }

    std::unique_ptr<PrivateXvfb> server_;
    std::shared_ptr<XTestDisplayOwner> display_;
    std::unique_ptr<XTestPointerSink> sink_;
    std::unique_ptr<X11PointerPermission> permission_;
};

TEST_F(XTestDisplayOwnerXvfbTest, ThePermissionIsDeniedWhileTheServerIsDownAndGrantedWhenItIsBack) {
    server_->stop();
    EXPECT_FALSE(permission_->isGranted()) << "granted with no server, before any event was sent";
    moveTo(10, 10);
    EXPECT_FALSE(sink_->press(PointerButton::left)) << "a press reached no server";
    EXPECT_FALSE(permission_->isGranted());

    ASSERT_TRUE(server_->restart()) << "Xvfb did not come back on " << server_->displayName();
    EXPECT_TRUE(permission_->isGranted());
    moveTo(250, 170);
    EXPECT_EQ(pointerSeenByAnotherClient(), (std::pair{250, 170}));
}

TEST_F(XTestDisplayOwnerXvfbTest, TheFirstEventAfterARestartReachesTheNewServer) {
    ASSERT_TRUE(server_->restart()) << "Xvfb did not come back on " << server_->displayName();

    const auto here = pointerSeenByAnotherClient();
    ASSERT_TRUE(here.has_value());
    sink_->move({30, 20});

    EXPECT_EQ(pointerSeenByAnotherClient(), (std::pair{here->first + 30, here->second + 20}))
        << "the move after the restart did not reconnect";
    EXPECT_TRUE(permission_->isGranted());
}

TEST(XTestDisplayOwnerReconnectXvfbTest, EventsWaitTheIntervalAfterAFailedAttemptReadsDoNot) {
    using namespace std::chrono_literals;
    const auto server = PrivateXvfb::start(PrivateXvfb::XTest::offered);
    ASSERT_NE(server, nullptr) << "Xvfb did not start";
    XTestDisplayOwner::Clock::time_point now{};
    XTestDisplayOwner display(server->displayName(), [&now] { return now; });
    ASSERT_NE(display.display(), nullptr);

    server->stop();
    EXPECT_EQ(display.checkedDisplay(), nullptr);  // finds the server gone, fails to reconnect
    ASSERT_TRUE(server->restart());
    now += XTestDisplayOwner::reconnectInterval - 1ms;
    EXPECT_EQ(display.display(), nullptr) << "an event tried again within the interval";
    now += 1ms;
    EXPECT_NE(display.display(), nullptr) << "an event did not reconnect after the interval";

    server->stop();
    EXPECT_EQ(display.checkedDisplay(), nullptr);
    ASSERT_TRUE(server->restart());
    EXPECT_NE(display.checkedDisplay(), nullptr) << "a permission read waited for the interval";
}

// A stopped server accepts the connection and never answers it: asking for the display must not
// wait for it (were it to, this test would hang), and the answer comes once it runs again.
TEST(XTestDisplayOwnerStoppedServerXvfbTest, IsNotWaitedForAndIsTakenOnceItAnswers) {
    using namespace std::chrono_literals;
    const auto server = PrivateXvfb::start(PrivateXvfb::XTest::offered);
    ASSERT_NE(server, nullptr) << "Xvfb did not start";
    auto display = std::make_shared<XTestDisplayOwner>(server->displayName());
    X11PointerPermission permission(display);
    server->pause();

    EXPECT_FALSE(permission.isGranted());
    EXPECT_TRUE(display->isWaitingForServer());
    EXPECT_EQ(permission.unavailableReason(), "display not answering");
    EXPECT_EQ(display->display(), nullptr);

    server->resume();
    bool granted = false;
    for (int attempt = 0; attempt < 100 && !granted; ++attempt) {
        std::this_thread::sleep_for(20ms);
        granted = permission.isGranted();
    }
    EXPECT_TRUE(granted) << "the display was not taken once the server answered";
    EXPECT_FALSE(display->isWaitingForServer());
}

}  // namespace
}  // namespace nimbletrace
