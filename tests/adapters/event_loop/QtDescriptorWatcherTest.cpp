// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The main thread's descriptor watches on a real Qt event loop: registered twice, on Qt's GLib
// dispatcher (GLib sources) and with QT_NO_GLIB (Qt's own dispatcher, socket notifiers).

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "adapters/event_loop/GLibDescriptorWatch.hpp"
#include "adapters/event_loop/QtDescriptorWatcher.hpp"

namespace nimbletrace {
namespace {

using namespace std::chrono_literals;

// A connected pair of stream sockets: the watched end and the peer's.
class QtDescriptorWatcherTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0); }
    void TearDown() override {
        for (int end : ends_) {
            if (end >= 0) {
                ::close(end);
            }
        }
    }

    int watched() const { return ends_[0]; }
    void peerWrites() { ASSERT_EQ(::write(ends_[1], "x", 1), 1); }
    void peerCloses() {
        ::close(ends_[1]);
        ends_[1] = -1;
    }

    // Runs the event loop for the given time.
    static void runFor(std::chrono::milliseconds duration) {
        QEventLoop loop;
        QTimer::singleShot(duration, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QtDescriptorWatcher watcher_;

  private:
    int ends_[2] = {-1, -1};
};

TEST_F(QtDescriptorWatcherTest, TheKindOfWatchFollowsQtsDispatcher) {
    const bool onGLib = std::getenv("QT_NO_GLIB") == nullptr;
    EXPECT_EQ(GLibDescriptorWatch::canServeThisThread(), onGLib);
}

TEST_F(QtDescriptorWatcherTest, ReadinessRepeatsWhileUnreadAndStopsOnceRead) {
    int calls = 0;
    auto watch = watcher_.watch(watched(), [&] { ++calls; });
    peerWrites();
    runFor(30ms);
    EXPECT_EQ(calls, 0) << "called back before any interest";
    watch->setInterest(true, false);
    runFor(30ms);
    EXPECT_GE(calls, 2) << "readiness is level-triggered";
    char byte = 0;
    ASSERT_EQ(::read(watched(), &byte, 1), 1);
    runFor(10ms);
    const int afterRead = calls;
    runFor(30ms);
    EXPECT_EQ(calls, afterRead) << "called back with nothing to read";
}

// poll() reports a hang-up whatever was asked: a watch with no interest must not spin on it.
TEST_F(QtDescriptorWatcherTest, AHangUpCallsBackOnlyWhileReadingIsOfInterest) {
    int calls = 0;
    auto watch = watcher_.watch(watched(), [&] { ++calls; });
    watch->setInterest(true, false);
    watch->setInterest(false, false);
    peerCloses();
    runFor(30ms);
    EXPECT_EQ(calls, 0);
    watch->setInterest(true, false);
    runFor(30ms);
    EXPECT_GE(calls, 1) << "the end of the stream is readiness to read";
}

TEST_F(QtDescriptorWatcherTest, WritingIsReadyAtOnce) {
    int calls = 0;
    auto watch = watcher_.watch(watched(), [&] { ++calls; });
    watch->setInterest(false, true);
    runFor(30ms);
    EXPECT_GE(calls, 1);
}

TEST_F(QtDescriptorWatcherTest, AWatchDestroyedByItsOwnCallbackIsNotCalledAgain) {
    int calls = 0;
    std::unique_ptr<DescriptorWatch> watch;
    watch = watcher_.watch(watched(), [&] {
        ++calls;
        watch.reset();
    });
    watch->setInterest(true, true);
    peerWrites();
    runFor(30ms);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(watch);
}

}  // namespace
}  // namespace nimbletrace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
