// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "adapters/pointer/portal/WaylandPointerLog.hpp"
#include "support/ChildProcess.hpp"

namespace nimbletrace::testing {
namespace {

std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

bool portalAnswers() {
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                               QStringLiteral("/org/freedesktop/portal/desktop"),
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.portal.RemoteDesktop") << QStringLiteral("version");
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

/// The line a headless receiver started with `--pointer auto` prints about its pointer, on the
/// test desktop it runs in (scripts/lib/wayland-desktop.sh), as a Wayland session would start it.
/// On sway a RemoteDesktop portal answers too, as where a user installed GNOME's or KDE's portal
/// as a fallback: the compositor's own virtual pointer must still win.
TEST(PointerAutoChoiceTest, TakesTheBackendThisDesktopOffers) {
    static const std::map<std::string, std::string> expected{
        {"mutter", "pointer portal (the desktop portal offers remote desktop"},
        {"kwin", "pointer portal (the desktop portal offers remote desktop"},
        {"sway", "pointer wlroots (the compositor offers zwlr_virtual_pointer_manager_v1)"}};
    const auto desktop = expected.find(environmentText("NIMBLETRACE_TEST_DESKTOP"));
    ASSERT_NE(desktop, expected.end()) << "no test desktop: run through run-in-wayland-desktop.sh";
    std::unique_ptr<ChildProcess> fallbackPortal;
    if (desktop->first == "sway") {
        fallbackPortal = ChildProcess::start({"/usr/bin/python3", NIMBLETRACE_FAKE_PORTAL}, {});
        ASSERT_NE(fallbackPortal, nullptr);
        ASSERT_TRUE(spinUntil(portalAnswers)) << "the fallback portal did not start";
    }

    const auto home = std::filesystem::temp_directory_path() /
                      ("nimbletrace-pointer-choice-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    auto receiver = ChildProcess::start(
        {NIMBLETRACE_RECEIVER, "--headless", "--pointer", "auto", "--secret-store", "file",
         "--port", "0"},
        {"WAYLAND_DISPLAY=" + environmentText("NIMBLETRACE_TEST_WAYLAND_DISPLAY"),
         "XDG_SESSION_TYPE=wayland", "DISPLAY=", "XDG_CONFIG_HOME=" + (home / "config").string(),
         "XDG_DATA_HOME=" + (home / "data").string()});
    ASSERT_NE(receiver, nullptr);
    const bool printed = spinUntil([&] {
        return receiver->output().find('\n') != std::string::npos || receiver->hasExited();
    });
    const std::string output = receiver->output();
    const std::string errors = receiver->errors();
    receiver.reset();
    std::filesystem::remove_all(home);

    ASSERT_TRUE(printed) << "no line from the receiver; " << errors;
    const std::string line = output.substr(0, output.find('\n'));
    EXPECT_EQ(line.substr(0, desktop->second.size()), desktop->second) << output;
}

}  // namespace
}  // namespace nimbletrace::testing
