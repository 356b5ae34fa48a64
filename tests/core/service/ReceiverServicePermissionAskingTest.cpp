// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <string>

#include "ReceiverServiceFixture.hpp"

namespace nimbletrace::testing {
namespace {

/// The service asks for the pointer permission by itself when a trusted controller needs it:
/// once per controller session, again only after a permission it had was taken back.
class ReceiverServicePermissionAskingTest : public ReceiverServiceFixture {
  protected:
    void SetUp() override {
        startWithPIN();
        token = pairNewDevice(phoneA, "Phone A");
        ASSERT_FALSE(token.empty());
        permission.granted = false;
        service->refreshAccessibilityPermission();
        permission.requestCount = 0;
    }

    std::shared_ptr<FakeTransportConnection> resumed() {
        auto connection = connect();
        resume(connection, token, phoneA);
        return connection;
    }

    std::string token;
};

TEST_F(ReceiverServicePermissionAskingTest, AControllerThatResumesWithoutThePermissionAsksOnce) {
    auto phone = resumed();
    EXPECT_EQ(permission.requestCount, 1) << "the person is at the phone: ask now";
    phone->deliver(inputLine("move", 5, 5) + inputLine("click") + inputLine("move", 1, 1));
    EXPECT_EQ(permission.requestCount, 1) << "a dismissed dialog must not come back at each move";
    EXPECT_EQ(service->inputEventCount(), 3);
    EXPECT_TRUE(pointer.calls.empty());

    phone->deliverEndOfStream();
    auto again = resumed();
    EXPECT_EQ(permission.requestCount, 2) << "the next controller session asks again";
}

TEST_F(ReceiverServicePermissionAskingTest, AGrantedPermissionIsNeverAskedFor) {
    permission.granted = true;
    service->refreshAccessibilityPermission();
    auto phone = resumed();
    phone->deliver(inputLine("move", 5, 5));
    EXPECT_EQ(permission.requestCount, 0);
    EXPECT_EQ(pointer.calls.size(), 1u);
}

TEST_F(ReceiverServicePermissionAskingTest,
       APermissionTheDesktopTakesBackIsAskedForAtTheNextInput) {
    auto phone = resumed();
    permission.change(true);  // the person consented
    phone->deliver(inputLine("move", 5, 5));
    EXPECT_EQ(pointer.calls.size(), 1u);

    permission.change(false);  // the screen locked and the desktop closed the session
    EXPECT_EQ(permission.requestCount, 1) << "nothing is asked while nobody moves";
    phone->deliver(inputLine("move", 5, 5));
    EXPECT_EQ(permission.requestCount, 2);
    phone->deliver(inputLine("move", 5, 5));
    EXPECT_EQ(permission.requestCount, 2) << "asked once, then left to the person";
    EXPECT_EQ(pointer.calls.size(), 1u);
}

TEST_F(ReceiverServicePermissionAskingTest, ADeviceThatPairsWithoutThePermissionAsksToo) {
    pairNewDevice(phoneB, "Phone B");
    EXPECT_EQ(permission.requestCount, 1);
}

}  // namespace
}  // namespace nimbletrace::testing
