/*
 * Calls one function whenever a file descriptor becomes readable or writable, using Qt's event
 * loop. Each watch holds a read and a write notifier, both silent until setInterest() turns them
 * on, and both run the same function. That function may destroy the watch it is called from, which
 * decides how the function and the notifiers are owned.
 */
#include "adapters/qt/QtDescriptorWatcher.hpp"

#include <QSocketNotifier>

namespace nimbletrace {
namespace {

class QtDescriptorWatch final : public DescriptorWatch {
  public:
    QtDescriptorWatch(int descriptor, std::function<void()> ready)
        : ready_(std::make_shared<std::function<void()>>(std::move(ready))),
          read_(new QSocketNotifier(descriptor, QSocketNotifier::Read)),
          write_(new QSocketNotifier(descriptor, QSocketNotifier::Write)) {
        for (auto* notifier : {read_, write_}) {
            // A new QSocketNotifier starts enabled.
            notifier->setEnabled(false);
            // The callback may destroy this watch; it holds its own copy of the function.
            QObject::connect(notifier, &QSocketNotifier::activated, [ready = ready_] {
                // The lambda and its capture can go with the connection, so a local copy keeps the
                // function alive until it returns.
                auto keep = ready;
                (*keep)();
            });
        }
    }

    ~QtDescriptorWatch() override {
        for (auto* notifier : {read_, write_}) {
            notifier->setEnabled(false);
            notifier->deleteLater();  // we may be inside its activated signal
        }
    }

    void setInterest(bool read, bool write) override {
        read_->setEnabled(read);
        write_->setEnabled(write);
    }

  private:
    std::shared_ptr<std::function<void()>> ready_;
    QSocketNotifier* read_;
    QSocketNotifier* write_;
};

}  // namespace

std::unique_ptr<DescriptorWatch> QtDescriptorWatcher::watch(int descriptor,
                                                            std::function<void()> ready) {
    return std::make_unique<QtDescriptorWatch>(descriptor, std::move(ready));
}

}  // namespace nimbletrace
