// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/event_loop/QtDescriptorWatcher.hpp"

#include <QSocketNotifier>

#include "adapters/event_loop/GLibDescriptorWatch.hpp"

namespace nimbletrace {
namespace {

class QtDescriptorWatch final : public DescriptorWatch {
  public:
    QtDescriptorWatch(int descriptor, std::function<void()> ready)
        : state_(std::make_shared<State>(State{std::move(ready), false})),
          read_(new QSocketNotifier(descriptor, QSocketNotifier::Read)),
          write_(new QSocketNotifier(descriptor, QSocketNotifier::Write)) {
        for (auto* notifier : {read_, write_}) {
            notifier->setEnabled(false);
            // The callback may destroy this watch; the state outlives it.
            QObject::connect(notifier, &QSocketNotifier::activated, [state = state_] {
                state->dispatching = true;
                state->ready();
                state->dispatching = false;
            });
        }
    }

    ~QtDescriptorWatch() override {
        for (auto* notifier : {read_, write_}) {
            notifier->setEnabled(false);
            if (state_->dispatching) {
                notifier->deleteLater();  // it may be the one whose signal is running
            } else {
                delete notifier;  // also after the event loop has ended, when later never comes
            }
        }
    }

    void setInterest(bool read, bool write) override {
        read_->setEnabled(read);
        write_->setEnabled(write);
    }

  private:
    struct State {
        std::function<void()> ready;
        bool dispatching;
    };

    std::shared_ptr<State> state_;
    QSocketNotifier* read_;
    QSocketNotifier* write_;
};

}  // namespace

std::unique_ptr<DescriptorWatch> QtDescriptorWatcher::watch(int descriptor,
                                                            std::function<void()> ready) {
    if (GLibDescriptorWatch::canServeThisThread()) {
        return std::make_unique<GLibDescriptorWatch>(descriptor, std::move(ready));
    }
    return std::make_unique<QtDescriptorWatch>(descriptor, std::move(ready));
}

}  // namespace nimbletrace
