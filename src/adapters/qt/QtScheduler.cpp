/*
 * Runs work on a Qt event loop, either as soon as the loop reaches it or after a delay. A delayed
 * action sits in a state block shared by the returned handle and its timer's callback, so dropping
 * the handle cancels the action, and the handle may even be destroyed from inside that action.
 */
#include "adapters/qt/QtScheduler.hpp"

#include <QMetaObject>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <limits>

namespace nimbletrace {
namespace {

class QtTimerTask : public CancellableTask {
  public:
    QtTimerTask(double seconds, std::function<void()> action)
        : state_(std::make_shared<State>(State{std::move(action), false})), timer_(new QTimer) {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, [state = state_] {
            if (state->cancelled) {
                return;
            }
            // Moved out first: the action may destroy this task while it runs.
            state->cancelled = true;
            auto action = std::move(state->action);
            action();
        });
        timer_->start(toMilliseconds(seconds));
    }

    ~QtTimerTask() override {
        cancel();
        timer_->deleteLater();  // we may be inside its timeout signal
    }

    void cancel() override {
        state_->cancelled = true;
        timer_->stop();
    }

  private:
    struct State {
        std::function<void()> action;
        bool cancelled;
    };

    // Rounds up so that a fraction does not shorten the delay: 0.0015 s becomes 2 ms. The negated
    // test also sends NaN to 0, and huge delays are capped at the largest int.
    static int toMilliseconds(double seconds) {
        const double ms = std::ceil(seconds * 1000.0);
        if (!(ms > 0.0)) {
            return 0;
        }
        return ms >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                     : static_cast<int>(ms);
    }

    std::shared_ptr<State> state_;
    QTimer* timer_;
};

}  // namespace

QtScheduler::QtScheduler() = default;

QtScheduler::~QtScheduler() = default;

void QtScheduler::post(std::function<void()> task) {
    // Queued even when called on the context's own thread, so the task does not run inside post().
    // Tasks still queued when context_ is destroyed are dropped.
    QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
}

std::unique_ptr<CancellableTask> QtScheduler::runAfter(double seconds,
                                                       std::function<void()> action) {
    return std::make_unique<QtTimerTask>(seconds, std::move(action));
}

WallInstant QtScheduler::now() const {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return WallInstant::fromUnixSeconds(std::chrono::duration<double>(sinceEpoch).count());
}

}  // namespace nimbletrace
