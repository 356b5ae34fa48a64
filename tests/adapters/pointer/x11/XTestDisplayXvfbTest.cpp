// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/XTestDisplay.hpp"

#include <gtest/gtest.h>

#include <memory>

// After gtest: Xlib's macros (None among them) break gtest's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "PrivateXvfb.hpp"
#include "TestDisplay.hpp"
#include "adapters/pointer/x11/X11PointerPermission.hpp"
#include "adapters/pointer/x11/XTestDisplayOwner.hpp"
#include "adapters/pointer/x11/XTestPointerSink.hpp"

namespace nimbletrace {
namespace {

// No pointer device has this many buttons, so the server answers BadValue.
constexpr unsigned int buttonNoServerHas = 250;

// The shared display will do here, as the server survives a bad request.
TEST(XTestDisplayXvfbTest, AProtocolErrorLeavesTheProcessAndTheConnectionWorking) {
    ASSERT_NE(testDisplayName(), nullptr) << missingTestDisplayMessage;
    const auto display = XTestDisplay::open(nullptr);
    ASSERT_NE(display, nullptr);

    // Xlib's default error handler would exit the process on the server's error, so getting past
    // the sync is itself part of the test.
    XTestFakeButtonEvent(display->handle(), buttonNoServerHas, True, CurrentTime);
    // Errors arrive asynchronously; this round trip makes sure the error has been handled before
    // isLost() is asked.
    XSync(display->handle(), False);

    EXPECT_FALSE(display->isLost());
    Window root = 0;
    Window child = 0;
    int coordinates[4] = {};
    unsigned int modifiers = 0;
    // This request needs a reply, so it shows that the connection still works in both directions.
    EXPECT_TRUE(XQueryPointer(display->handle(), DefaultRootWindow(display->handle()), &root,
                              &child, &coordinates[0], &coordinates[1], &coordinates[2],
                              &coordinates[3], &modifiers));
}

// Needs a server of its own, because it stops it.
TEST(XTestDisplayXvfbTest, ALostServerStopsTheSinkAndDeniesThePermissionButEndsNothingElse) {
    const auto server = PrivateXvfb::start(PrivateXvfb::XTest::offered);
    ASSERT_NE(server, nullptr) << "Xvfb did not start";
    auto display = std::make_shared<XTestDisplayOwner>(server->displayName());
    auto sink = std::make_unique<XTestPointerSink>(display);
    X11PointerPermission permission(display);
    // Rules out a server that never worked, with which the denials below would pass for the wrong
    // reason.
    ASSERT_TRUE(permission.isGranted());

    server->stop();

    // Xlib's default handling of a broken connection ends the process, so these calls test that it
    // lives on as well as what they return. move(), scroll() and endScroll() are only required to
    // come back.
    sink->move({10, 10});
    EXPECT_FALSE(sink->press(PointerButton::left));
    EXPECT_FALSE(sink->release(PointerButton::left));
    sink->scroll({500, 500});
    sink->endScroll();
    EXPECT_FALSE(sink->press(PointerButton::left));
    EXPECT_FALSE(permission.isGranted());
    // Destroys the sink while the permission still shares the display owner, so its destructor
    // also runs against the lost server.
    sink.reset();
}

class UnusableDisplayXvfbTest : public ::testing::TestWithParam<const char*> {};

// The sink and the permission are each given the name separately, so neither result rests on the
// other.
TEST_P(UnusableDisplayXvfbTest, OpensNoSinkAndGrantsNoPermission) {
    EXPECT_EQ(XTestPointerSink::open(GetParam()), nullptr);
    EXPECT_FALSE(X11PointerPermission(std::make_shared<XTestDisplayOwner>(GetParam())).isGranted());
}

// The first is no display name at all; the second is well formed, but no server is expected at
// that number.
INSTANTIATE_TEST_SUITE_P(Names, UnusableDisplayXvfbTest,
                         ::testing::Values("not a display name", ":65000"));

// This server accepts clients, so the refusals must come from the missing extension and not from a
// failed connection. The parameterized tests run under the prefix "Names/", which keeps this plain
// test in a suite apart from them.
TEST(UnusableDisplayXvfbTest, AServerWithoutXTestOpensNoSinkAndGrantsNoPermission) {
    const auto server = PrivateXvfb::start(PrivateXvfb::XTest::disabled);
    ASSERT_NE(server, nullptr) << "Xvfb did not start";

    EXPECT_EQ(XTestPointerSink::open(server->displayName().c_str()), nullptr);
    EXPECT_FALSE(X11PointerPermission(std::make_shared<XTestDisplayOwner>(server->displayName()))
                     .isGranted());
}

// Asks before and after request(), so a request that disturbed a permission already granted would
// show.
TEST(X11PointerPermissionXvfbTest, IsGrantedOnADisplayWithXTestAndStaysSoAfterARequest) {
    ASSERT_NE(testDisplayName(), nullptr) << missingTestDisplayMessage;
    X11PointerPermission permission(std::make_shared<XTestDisplayOwner>());

    EXPECT_TRUE(permission.isGranted());
    permission.request();
    EXPECT_TRUE(permission.isGranted());
}

}  // namespace
}  // namespace nimbletrace
