#pragma once

#include <QObject>

#include "ports/Scheduler.hpp"

namespace nimbletrace {

/// The main thread is the Qt event loop's thread. post() is safe from any thread (a queued
/// call to an object living on the main thread); timers are QTimers on Qt's monotonic clock.
class QtScheduler : public Scheduler {
  public:
    QtScheduler();
    ~QtScheduler() override;

    void post(std::function<void()> task) override;
    std::unique_ptr<CancellableTask> runAfter(double seconds,
                                              std::function<void()> action) override;
    WallInstant now() const override;

  private:
    QObject context_;  // lives on the thread that made the scheduler: the main thread
};

}  // namespace nimbletrace
