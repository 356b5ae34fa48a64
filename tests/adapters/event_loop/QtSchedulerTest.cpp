// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The Qt scheduler on a real event loop and the kernel's timerfd.

#include <gtest/gtest.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "adapters/event_loop/QtScheduler.hpp"

namespace nimbletrace {
namespace {

using namespace std::chrono_literals;

// What /proc/self/fdinfo says of one timerfd.
struct TimerDescriptorInfo {
    int clockID = -1;
    bool armed = false;
    double secondsLeft = 0;  // until it expires, when armed
};

// Every timerfd of this process, by descriptor.
std::map<int, TimerDescriptorInfo> timerDescriptors() {
    std::map<int, TimerDescriptorInfo> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) != "anon_inode:[timerfd]") {
            continue;
        }
        const int descriptor = std::stoi(entry.path().filename().string());
        std::ifstream info("/proc/self/fdinfo/" + std::to_string(descriptor));
        TimerDescriptorInfo timer;
        for (std::string line; std::getline(info, line);) {
            if (line.starts_with("clockid:")) {
                timer.clockID = std::stoi(line.substr(8));
            } else if (line.starts_with("it_value:")) {
                timer.armed = line.find("(0, 0)") == std::string::npos;
                long seconds = 0, nanoseconds = 0;
                std::sscanf(line.c_str(), "it_value: (%ld, %ld)", &seconds, &nanoseconds);
                timer.secondsLeft =
                    static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9;
            }
        }
        found.emplace(descriptor, timer);
    }
    return found;
}

// The one timerfd that appeared while `make` ran.
template <typename Make>
std::optional<int> newTimerDescriptor(Make make) {
    const auto before = timerDescriptors();
    make();
    std::optional<int> added;
    for (const auto& [descriptor, info] : timerDescriptors()) {
        if (!before.contains(descriptor)) {
            EXPECT_FALSE(added) << "more than one timerfd was made";
            added = descriptor;
        }
    }
    return added;
}

std::unique_ptr<QtScheduler> makeScheduler() {
    std::string errorText;
    auto scheduler = QtScheduler::create(errorText);
    EXPECT_TRUE(scheduler) << errorText;
    return scheduler;
}

// Runs the event loop until `done` is called or five seconds pass; false on the timeout.
template <typename Start>
bool runEventLoop(Start start) {
    QEventLoop loop;
    bool finished = false;
    start([&] {
        finished = true;
        loop.quit();
    });
    if (!finished) {
        QTimer::singleShot(5s, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return finished;
}

TEST(QtSchedulerTest, TimersAreArmedOnBootTimeAndDisarmedWhileNoneWaits) {
    std::unique_ptr<QtScheduler> scheduler;
    const auto descriptor = newTimerDescriptor([&] { scheduler = makeScheduler(); });
    ASSERT_TRUE(descriptor);
    const auto state = [&] { return timerDescriptors().at(*descriptor); };
    EXPECT_EQ(state().clockID, CLOCK_BOOTTIME);
    EXPECT_FALSE(state().armed) << "an idle scheduler must not wake the process";

    auto waiting = scheduler->runAfter(60, [] {});
    EXPECT_TRUE(state().armed);
    waiting->cancel();
    EXPECT_FALSE(state().armed) << "cancelling the only timer disarms";

    const bool ran =
        runEventLoop([&](auto done) { waiting = scheduler->runAfter(0.01, [&done] { done(); }); });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(state().armed) << "a timer that ran leaves nothing armed";
}

// How a session's watchdog is kept off at every message: its handle restarted, or replaced by
// a new timer.
struct RestartCase {
    const char* name;
    bool replaced;

    friend void PrintTo(const RestartCase& way, std::ostream* out) { *out << way.name; }
};

class QtSchedulerRestartTest : public ::testing::TestWithParam<RestartCase> {};

// Restarted again and again, it must still run once, at the last deadline, however the queue
// spares itself re-arming the kernel's timer at each restart.
TEST_P(QtSchedulerRestartTest, ATimerRestartedAgainAndAgainRunsOnceAtItsLastDeadline) {
    using Clock = std::chrono::steady_clock;
    constexpr double timeout = 0.05;
    constexpr int restarts = 10;
    auto scheduler = makeScheduler();
    std::unique_ptr<CancellableTask> watchdog;
    QTimer restarter;
    int restarted = 0;
    int runs = 0;
    Clock::time_point lastRestart;
    Clock::time_point ranAt;
    const bool finished = runEventLoop([&](auto done) {
        const auto restart = [&, done] {
            lastRestart = Clock::now();
            if (watchdog && !GetParam().replaced) {
                watchdog->restart(timeout);
            } else {
                watchdog = scheduler->runAfter(timeout, [&, done] {
                    ++runs;
                    ranAt = Clock::now();
                    done();
                });
            }
            if (++restarted == restarts) {
                restarter.stop();
            }
        };
        restart();
        QObject::connect(&restarter, &QTimer::timeout, restart);
        restarter.start(10ms);  // several restarts pass the first deadline
    });
    ASSERT_TRUE(finished) << "the watchdog never ran";
    EXPECT_EQ(restarted, restarts);
    EXPECT_EQ(runs, 1);
    EXPECT_GE(ranAt - lastRestart, std::chrono::duration<double>(timeout));
}

INSTANTIATE_TEST_SUITE_P(QtSchedulerTest, QtSchedulerRestartTest,
                         ::testing::Values(RestartCase{"Restarted", false},
                                           RestartCase{"Replaced", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// A watchdog fed only by heartbeats every few seconds must not wake the process at its old
// deadline; one brought nearer must not wait for the old one.
TEST(QtSchedulerTest, ARestartFarLaterOrAnyEarlierReArmsTheKernelTimerAtOnce) {
    std::unique_ptr<QtScheduler> scheduler;
    const auto descriptor = newTimerDescriptor([&] { scheduler = makeScheduler(); });
    ASSERT_TRUE(descriptor);
    const auto secondsLeft = [&] { return timerDescriptors().at(*descriptor).secondsLeft; };
    auto watchdog = scheduler->runAfter(10, [] {});
    auto later = scheduler->runAfter(100, [] {});
    watchdog->restart(30);
    EXPECT_GT(secondsLeft(), 29);
    EXPECT_LE(secondsLeft(), 30);
    watchdog->restart(5);
    EXPECT_LE(secondsLeft(), 5);
    watchdog->cancel();
    watchdog->restart(1);  // a cancelled task stays cancelled
    EXPECT_GT(secondsLeft(), 4) << "armed for the cancelled task";
}

TEST(QtSchedulerTest, ARestartedTimerRunsBeforeTimersDueAfterItsNewDeadline) {
    auto scheduler = makeScheduler();
    std::vector<std::string> order;
    std::unique_ptr<CancellableTask> first, second, last;
    const bool finished = runEventLoop([&](auto done) {
        first = scheduler->runAfter(0.01, [&] { order.push_back("first"); });
        second = scheduler->runAfter(0.02, [&] { order.push_back("second"); });
        last = scheduler->runAfter(0.1, [&, done] {
            order.push_back("last");
            done();
        });
        first->restart(0.05);  // lazily, less than a second later
    });
    ASSERT_TRUE(finished);
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first", "last"}));
}

// What the first of two due timers does to the handles from inside its action.
struct HandleChangeCase {
    const char* name;
    void (*change)(std::unique_ptr<CancellableTask>& own, std::unique_ptr<CancellableTask>& other);
    bool otherRuns;

    friend void PrintTo(const HandleChangeCase& change, std::ostream* out) { *out << change.name; }
};

class QtSchedulerHandleChangeTest : public ::testing::TestWithParam<HandleChangeCase> {};

TEST_P(QtSchedulerHandleChangeTest, FromInsideAnotherTimer) {
    auto scheduler = makeScheduler();
    std::unique_ptr<CancellableTask> first, second, last;
    bool firstRan = false, secondRan = false;
    const bool finished = runEventLoop([&](auto done) {
        first = scheduler->runAfter(0.001, [&] {
            firstRan = true;
            GetParam().change(first, second);
        });
        second = scheduler->runAfter(0.001, [&] { secondRan = true; });
        last = scheduler->runAfter(0.05, [done] { done(); });
        // Both short timers are due before the loop first looks: they run in one wake-up.
        std::this_thread::sleep_for(20ms);
    });
    ASSERT_TRUE(finished);
    EXPECT_TRUE(firstRan);
    EXPECT_EQ(secondRan, GetParam().otherRuns);
}

INSTANTIATE_TEST_SUITE_P(
    QtSchedulerTest, QtSchedulerHandleChangeTest,
    ::testing::Values(
        HandleChangeCase{"CancelOther", [](auto&, auto& other) { other->cancel(); }, false},
        HandleChangeCase{"DestroyOther", [](auto&, auto& other) { other.reset(); }, false},
        HandleChangeCase{"DestroyOwn", [](auto& own, auto&) { own.reset(); }, true},
        HandleChangeCase{"KeepBoth", [](auto&, auto&) {}, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(QtSchedulerTest, PostFromAnotherThreadRunsOnTheMainThread) {
    auto scheduler = makeScheduler();
    std::optional<bool> mainThreadInWorker, mainThreadInTask;
    const bool finished = runEventLoop([&](auto done) {
        std::thread worker([&] {
            mainThreadInWorker = scheduler->isMainThread();
            scheduler->post([&, done] {
                mainThreadInTask = scheduler->isMainThread();
                done();
            });
        });
        worker.join();
    });
    ASSERT_TRUE(finished);
    EXPECT_EQ(mainThreadInWorker, false);
    EXPECT_EQ(mainThreadInTask, true);
}

TEST(QtSchedulerTest, HandleOutlivingTheSchedulerIsHarmless) {
    auto scheduler = makeScheduler();
    auto task = scheduler->runAfter(60, [] { ADD_FAILURE() << "ran after its scheduler"; });
    scheduler.reset();
    task->cancel();
    task.reset();
}

}  // namespace
}  // namespace nimbletrace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
