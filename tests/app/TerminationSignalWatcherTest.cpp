// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// A termination signal from another process (a person, the service manager) quits; one the
// process raised itself (GLib does when a shared bus connection closes) does not.
#include "app/TerminationSignalWatcher.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace nimbletrace {
namespace {

/// Runs the event loop until `calls` reaches `expected` or `milliseconds` have passed.
void processEventsUntil(const int& calls, int expected, qint64 milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (calls < expected && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

TEST(TerminationSignalWatcherTest, OnlyASignalFromAnotherProcessQuits) {
    int argc = 1;
    char name[] = "termination_signal_watcher_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    int calls = 0;
    TerminationSignalWatcher watcher([&calls] { ++calls; });
    ASSERT_TRUE(watcher.isWatching());

    ::raise(SIGTERM);
    processEventsUntil(calls, 1, 200);  // the pipe is read at once: long enough to see a call
    EXPECT_EQ(calls, 0) << "a signal the process raised itself quit it";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::kill(::getppid(), SIGTERM);
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    processEventsUntil(calls, 1, 5000);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace nimbletrace
