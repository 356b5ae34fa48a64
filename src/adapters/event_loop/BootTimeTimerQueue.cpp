// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/event_loop/BootTimeTimerQueue.hpp"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

namespace nimbletrace {
namespace {

using Nanoseconds = std::int64_t;

constexpr Nanoseconds nanosecondsPerSecond = 1'000'000'000;

// Far enough for any timer of the receiver, near enough that a deadline cannot overflow.
constexpr double longestDelaySeconds = 100.0 * 365 * 24 * 3600;

Nanoseconds bootTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return Nanoseconds{now.tv_sec} * nanosecondsPerSecond + now.tv_nsec;
}

Nanoseconds delayInNanoseconds(double seconds) {
    if (!(seconds > 0.0)) {  // also NaN
        return 0;
    }
    return static_cast<Nanoseconds>(std::ceil(std::min(seconds, longestDelaySeconds) * 1e9));
}

}  // namespace

struct BootTimeTimerQueue::State {
    // Ordered by deadline; timers with the same deadline run in the order they were added.
    using Key = std::pair<Nanoseconds, std::uint64_t>;

    struct Entry {
        std::function<void()> action;
        // When it is due; later than the key's deadline after a restart that was left lazy,
        // and then moved into place when the key's deadline comes.
        Nanoseconds deadline;
        std::shared_ptr<Key> key;  // shared with the handle, which finds the entry by it
    };

    int descriptor;
    std::uint64_t nextID = 0;
    std::map<Key, Entry> pending;
    std::optional<Nanoseconds> armedFor;  // the deadline the timerfd waits for, if any

    // Keeps the timerfd armed for no later than the earliest deadline, and disarmed while
    // nothing waits. A deadline that moved later is left armed as it was: it costs one early
    // expiry, which finds nothing due and arms for the new deadline, instead of a system call.
    void rearm() {
        if (descriptor < 0) {
            return;
        }
        if (pending.empty()) {
            if (armedFor) {
                arm(std::nullopt);
            }
            return;
        }
        const Nanoseconds deadline = pending.begin()->first.first;
        if (!armedFor || deadline < *armedFor) {
            arm(deadline);
        }
    }

    void arm(std::optional<Nanoseconds> deadline) {
        itimerspec setting{};
        if (deadline) {
            setting.it_value.tv_sec = static_cast<time_t>(*deadline / nanosecondsPerSecond);
            setting.it_value.tv_nsec = static_cast<long>(*deadline % nanosecondsPerSecond);
            if (*deadline == 0) {
                setting.it_value.tv_nsec = 1;  // an all-zero value would disarm
            }
        }
        timerfd_settime(descriptor, TFD_TIMER_ABSTIME, &setting, nullptr);
        armedFor = deadline;
    }

    void cancel(const Key& key) {
        if (pending.erase(key) > 0) {
            rearm();
        }
    }

    // A restart by less than this later than the entry's key only notes the new deadline: a
    // timer restarted at every move then costs a comparison per move and a re-arm per this
    // interval. One restarted further out (a watchdog fed by heartbeats every few seconds) is
    // moved and re-armed at once, so it never expires early: an idle receiver is not woken.
    static constexpr Nanoseconds lazyRestartSpan = nanosecondsPerSecond;

    void restart(const Key& key, Nanoseconds deadline) {
        const auto found = pending.find(key);
        if (found == pending.end()) {
            return;
        }
        found->second.deadline = deadline;
        if (deadline >= key.first && deadline - key.first < lazyRestartSpan) {
            return;
        }
        const bool wasFirst = found == pending.begin();
        moveToItsDeadline(pending.extract(found));
        if (wasFirst && armedFor && descriptor >= 0) {
            arm(pending.begin()->first.first);  // not early for the deadline that moved away
        } else {
            rearm();
        }
    }

    void moveToItsDeadline(decltype(pending)::node_type entry) {
        entry.key().first = entry.mapped().deadline;
        *entry.mapped().key = entry.key();
        pending.insert(std::move(entry));
    }
};

class BootTimeTimerQueue::Task : public CancellableTask {
  public:
    Task(std::weak_ptr<State> state, std::shared_ptr<State::Key> key)
        : state_(std::move(state)), key_(std::move(key)) {}
    ~Task() override { cancel(); }

    void cancel() override {
        if (auto state = state_.lock()) {
            state->cancel(*key_);
        }
    }

    void restart(double seconds) override {
        if (auto state = state_.lock()) {
            state->restart(*key_, bootTimeNow() + delayInNanoseconds(seconds));
        }
    }

  private:
    std::weak_ptr<State> state_;
    std::shared_ptr<State::Key> key_;
};

std::unique_ptr<BootTimeTimerQueue> BootTimeTimerQueue::create(std::string& errorText) {
    const int descriptor = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor < 0) {
        errorText = std::string("Could not create a timer: ") + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<BootTimeTimerQueue>(new BootTimeTimerQueue(descriptor));
}

BootTimeTimerQueue::BootTimeTimerQueue(int timerDescriptor)
    : state_(std::make_shared<State>(State{timerDescriptor, 0, {}, std::nullopt})),
      notifier_(std::make_unique<QSocketNotifier>(timerDescriptor, QSocketNotifier::Read)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { runDueTimers(); });
}

BootTimeTimerQueue::~BootTimeTimerQueue() {
    notifier_.reset();  // before the descriptor it watches is closed
    ::close(state_->descriptor);
    state_->descriptor = -1;
}

std::unique_ptr<CancellableTask> BootTimeTimerQueue::add(double seconds,
                                                         std::function<void()> action) {
    const Nanoseconds deadline = bootTimeNow() + delayInNanoseconds(seconds);
    auto key = std::make_shared<State::Key>(deadline, state_->nextID++);
    state_->pending.emplace(*key, State::Entry{std::move(action), deadline, key});
    state_->rearm();
    return std::make_unique<Task>(state_, std::move(key));
}

void BootTimeTimerQueue::runDueTimers() {
    const auto state = state_;  // an action may destroy this queue
    std::uint64_t expirations = 0;
    if (state->descriptor >= 0) {
        [[maybe_unused]] const auto ignored =
            ::read(state->descriptor, &expirations, sizeof expirations);
    }
    state->armedFor.reset();  // a one-shot timerfd that expired waits for nothing
    const Nanoseconds now = bootTimeNow();
    // One timer at a time, taken out before it runs: an action that cancels or destroys another
    // due timer's handle removes it from the map before the loop reaches it.
    while (!state->pending.empty() && state->pending.begin()->first.first <= now) {
        auto due = state->pending.extract(state->pending.begin());
        if (due.mapped().deadline > now) {
            state->moveToItsDeadline(std::move(due));  // restarted since
            continue;
        }
        due.mapped().action();
    }
    state->rearm();
}

}  // namespace nimbletrace
