// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "adapters/pointer/portal/WaylandPointerLog.hpp"
#include "support/ChildProcess.hpp"

namespace nimbletrace::testing {
namespace {

std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

/// The line a headless receiver started with `--pointer auto` prints about its pointer, on the
/// test desktop it runs in (scripts/lib/wayland-desktop.sh), as a Wayland session would start it.
TEST(PointerAutoChoiceTest, TakesTheBackendThisDesktopOffers) {
    static const std::map<std::string, std::string> expected{
        {"mutter", "pointer portal"}, {"kwin", "pointer portal"}, {"sway", "pointer wlroots"}};
    const auto desktop = expected.find(environmentText("NIMBLETRACE_TEST_DESKTOP"));
    ASSERT_NE(desktop, expected.end()) << "no test desktop: run through run-in-wayland-desktop.sh";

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
    EXPECT_EQ(output.substr(0, output.find('\n')), desktop->second) << output;
}

}  // namespace
}  // namespace nimbletrace::testing
