// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The open-at-login setting as the window makes it: on the autostart entry the desktop reads,
// $XDG_CONFIG_HOME/autostart/io.nimbletrace.receiver.desktop, which starts the background
// receiver and never the window.
#include "app/window/LaunchAtLoginController.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace nimbletrace {
namespace {

// Runs the controller against real files by pointing XDG_CONFIG_HOME at a temporary directory for
// the length of each test. SetUp changes the variable before a test body builds its first
// controller, and the tests then compare what the controller reports with what entry() and
// entryText() find on disk. TearDown puts the variable back, because the environment belongs to
// the whole process and would carry over into later tests.
class LaunchAtLoginControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(configHome.isValid());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        oldConfigHome = old ? old : "";
        // Kept apart from the text, since a variable that was set but empty is set to empty again,
        // while an unset one must be removed.
        hadConfigHome = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit().constData(), 1);
    }

    void TearDown() override {
        if (hadConfigHome) {
            ::setenv("XDG_CONFIG_HOME", oldConfigHome.c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }

    std::filesystem::path entry() const {
        return std::filesystem::path(configHome.path().toStdString()) / "autostart" /
               "io.nimbletrace.receiver.desktop";
    }

    // A missing file gives an empty string, so a search in it finds nothing and the expectation
    // fails with empty text instead of throwing.
    std::string entryText() const {
        std::ifstream file(entry());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    QTemporaryDir configHome;
    std::string oldConfigHome;
    bool hadConfigHome = false;
};

TEST_F(LaunchAtLoginControllerTest, TurningItOnAutostartsTheBackgroundReceiver) {
    LaunchAtLoginController controller;
    EXPECT_FALSE(controller.isEnabled());
    controller.setEnabled(true);
    EXPECT_TRUE(controller.isEnabled());
    EXPECT_TRUE(controller.errorMessage().isEmpty()) << controller.errorMessage().toStdString();
    // The newlines on both sides pin the whole line: an extra argument after --headless would not
    // match.
    EXPECT_NE(entryText().find("\nExec=nimbletrace-receiver --headless\n"), std::string::npos)
        << entryText();
    EXPECT_TRUE(LaunchAtLoginController().isEnabled()) << "a new window reads the same entry";
    controller.setEnabled(false);
    EXPECT_FALSE(std::filesystem::exists(entry()));
}

TEST_F(LaunchAtLoginControllerTest, AnEntryThatOpenedTheWindowCountsAsOnAndNowStartsTheReceiver) {
    std::filesystem::create_directories(entry().parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // controller is built.
    std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nName=Nimbletrace Receiver\n"
                              "Exec=/usr/libexec/nimbletrace/nimbletrace-receiver-window\n";
    LaunchAtLoginController controller;
    EXPECT_TRUE(controller.isEnabled());
    // Nothing calls setEnabled here: building the controller and asking isEnabled is enough to
    // have the entry rewritten.
    EXPECT_NE(entryText().find("\nExec=nimbletrace-receiver --headless\n"), std::string::npos)
        << entryText();
    EXPECT_EQ(entryText().find("nimbletrace-receiver-window"), std::string::npos);
}

}  // namespace
}  // namespace nimbletrace
