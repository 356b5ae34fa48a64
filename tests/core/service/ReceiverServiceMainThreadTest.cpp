// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The service and its sessions run on the main thread only. A call from another thread is a
// programming error (an adapter that forgot to post); the test and sanitizer builds, which keep
// assertions on, stop at the first one.

#include <functional>
#include <thread>

#include "ReceiverServiceFixture.hpp"

namespace nimbletrace::testing {
namespace {

class ReceiverServiceMainThreadTest : public ReceiverServiceFixture {
  protected:
    void SetUp() override {
#ifdef NDEBUG
        GTEST_SKIP() << "this build has no assertions";
#endif
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        startWithPIN();
    }

    static void onAnotherThread(const std::function<void()>& call) {
        std::thread(call).join();
    }
};

TEST_F(ReceiverServiceMainThreadTest, ServiceOperationOffTheMainThreadStops) {
    EXPECT_DEATH(onAnotherThread([&] { service->openPairingWindow(); }), "isMainThread");
    EXPECT_DEATH(onAnotherThread([&] { service->forgetAllDevices(); }), "isMainThread");
}

TEST_F(ReceiverServiceMainThreadTest, ConnectionReportOffTheMainThreadStops) {
    auto connection = connect();
    EXPECT_DEATH(onAnotherThread([&] { connection->becomeReady(); }), "isMainThread");
    connection->becomeReady();
    EXPECT_DEATH(onAnotherThread([&] { connection->deliver(inputLine("heartbeat")); }),
                 "isMainThread");
}

}  // namespace
}  // namespace nimbletrace::testing
