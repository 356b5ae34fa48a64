// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "PortalDesktopFixture.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

namespace nimbletrace::testing {

bool PortalDesktopFixture::onDesktop(const char* name) {
    const char* desktop = std::getenv("NIMBLETRACE_TEST_DESKTOP");
    return desktop != nullptr && std::string(desktop) == name;
}

bool PortalDesktopFixture::hasTestBackend() {
    return onDesktop("mutter");
}

void PortalDesktopFixture::SetUp() {
    ASSERT_NE(std::getenv("NIMBLETRACE_TEST_DESKTOP"), nullptr)
        << "no test desktop: run the tests through scripts/lib/run-in-wayland-desktop.sh";
    if (hasTestBackend()) {
        ASSERT_TRUE(PortalTestBackend::setConsent(true)) << "the test portal backend is not there";
    }
    pointerLog = WaylandPointerLog::open();
    ASSERT_NE(pointerLog, nullptr) << "the pointer-logging Wayland client did not come up";
    renewPortalSession();
}

void PortalDesktopFixture::renewPortalSession() {
    permission.reset();
    sink.reset();
    session.reset();
    session = std::make_unique<RemoteDesktopPortalSession>(&secrets);
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    sink = std::make_unique<PortalPointerSink>(
        *session, PortalScrollDirection::forDesktops(desktops == nullptr ? "" : desktops));
    permission = std::make_unique<PortalPointerPermission>(*session);
}

void PortalDesktopFixture::TearDown() {
    permission.reset();
    sink.reset();
    session.reset();
    // The session's virtual pointer leaves the compositor's seat when the session ends; the next
    // test's pointer must not see that happen while it is in use.
    // KDE's backend cannot be asked how many sessions it has; there the next test's park()
    // alone brings the pointer to a known place.
    if (hasTestBackend()) {
        EXPECT_TRUE(spinUntil([] { return PortalTestBackend::sessionCount() == 0; }))
            << "the portal session outlived its connection";
    }
    pointerLog.reset();
}

bool PortalDesktopFixture::grant() {
    permission->request();
    return spinUntil([this] { return permission->isGranted(); });
}

void PortalDesktopFixture::park() {
    // The enter that the first motion of a new virtual pointer causes may report a wrong
    // place, and then the motion that should show (1, 1) never comes: go round again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        sink->move({-5000, -5000});
        spinUntil([] { return false; }, std::chrono::milliseconds(100));
        sink->move({1, 1});
        if (pointerLog->waitForPointerAt(fixed(1), fixed(1))) {
            pointerLog->discard();
            return;
        }
    }
    FAIL() << "the pointer never came to rest at (1, 1); " << describe(pointerLog->events());
}

std::int64_t PortalDesktopFixture::seen(double pixels) {
    return fixed(onDesktop("kwin") ? std::floor(pixels + 0.5) : pixels);
}

std::int64_t PortalDesktopFixture::axisSum(const std::vector<WaylandPointerEvent>& events,
                                           int axis) {
    std::int64_t sum = 0;
    for (const auto& event : events) {
        if (event.kind == WaylandPointerEvent::Kind::axis && event.first == axis) {
            sum += event.second;
        }
    }
    return sum;
}

}  // namespace nimbletrace::testing
