// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/event_loop/QtScheduler.hpp"

#include <QMetaObject>
#include <QThread>
#include <chrono>

namespace nimbletrace {

// Runs work on the thread that made the scheduler: tasks go through Qt's event queue to context_,
// delayed actions go to the timer queue, and the time comes from the system clock. The timer queue
// is made first, so no scheduler exists without one; on failure the caller gets null.
std::unique_ptr<QtScheduler> QtScheduler::create(std::string& errorText) {
    auto timers = BootTimeTimerQueue::create(errorText);
    if (!timers) {
        return nullptr;
    }
    return std::unique_ptr<QtScheduler>(new QtScheduler(std::move(timers)));
}

QtScheduler::QtScheduler(std::unique_ptr<BootTimeTimerQueue> timers) : timers_(std::move(timers)) {}

QtScheduler::~QtScheduler() = default;

void QtScheduler::post(std::function<void()> task) {
    // Queued even when called on the main thread, so the task never runs inside post(). Tasks
    // still queued when context_ is destroyed are dropped.
    QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
}

std::unique_ptr<CancellableTask> QtScheduler::runAfter(double seconds,
                                                       std::function<void()> action) {
    return timers_->add(seconds, std::move(action));
}

WallInstant QtScheduler::now() const {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return WallInstant::fromUnixSeconds(std::chrono::duration<double>(sinceEpoch).count());
}

bool QtScheduler::isMainThread() const {
    return QThread::currentThread() == context_.thread();
}

}  // namespace nimbletrace
