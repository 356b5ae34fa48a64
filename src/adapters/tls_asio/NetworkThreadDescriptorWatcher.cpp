// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/NetworkThreadDescriptorWatcher.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <asio/posix/stream_descriptor.hpp>

namespace nimbletrace {
namespace {

using ReadyCallback = std::shared_ptr<std::function<void()>>;

/// The network-thread half: waits for what the main thread is interested in, one readiness
/// at a time.
class Waiter : public std::enable_shared_from_this<Waiter> {
  public:
    // Takes ownership of `duplicate`: asio holds it once assign() succeeds, and it is closed by
    // hand when assign() fails. No wait starts here; the first setInterest() does that.
    Waiter(Scheduler& scheduler, std::shared_ptr<NetworkThread> network, int duplicate,
           std::weak_ptr<std::function<void()>> ready)
        : scheduler_(scheduler),
          network_(std::move(network)),
          descriptor_(network_->context()),
          ready_(std::move(ready)) {
        asio::error_code error;
        if (duplicate < 0) {
            closed_ = true;  // out of descriptors: nothing will be reported
        } else if (descriptor_.assign(duplicate, error); error) {
            ::close(duplicate);
            closed_ = true;
        }
    }

    // Runs on the network thread, like acted() and close(). Withdrawing interest only prevents new
    // waits: one already started stays pending and still reports when it fires.
    void setInterest(bool read, bool write) {
        wantRead_ = read;
        wantWrite_ = write;
        arm();
    }

    // After the main thread acted on the last readiness: wait again if still interested.
    void acted() {
        reported_ = false;
        arm();
    }

    // Closing the descriptor cancels its waits. Their handlers still run, with an error, and
    // fired() drops them.
    void close() {
        closed_ = true;
        asio::error_code ignored;
        descriptor_.close(ignored);
    }

  private:
    // Starts at most one wait per direction, so repeated calls are harmless: a second
    // setInterest(true, false) finds waitingRead_ set and adds nothing.
    void arm() {
        // While a report is outstanding the socket may still hold the unread data, so a new wait
        // would complete at once, again and again.
        if (closed_ || reported_) {
            return;
        }
        if (wantRead_ && !waitingRead_) {
            waitingRead_ = true;
            descriptor_.async_wait(asio::posix::stream_descriptor::wait_read,
                                   [self = shared_from_this()](const asio::error_code& error) {
                                       self->waitingRead_ = false;
                                       self->fired(error);
                                   });
        }
        if (wantWrite_ && !waitingWrite_) {
            waitingWrite_ = true;
            descriptor_.async_wait(asio::posix::stream_descriptor::wait_write,
                                   [self = shared_from_this()](const asio::error_code& error) {
                                       self->waitingWrite_ = false;
                                       self->fired(error);
                                   });
        }
    }

    // Turns a finished wait into one report. If read and write both become ready, the first sets
    // reported_ and the second is dropped; acted() then waits for both again, and a direction that
    // is still ready fires anew.
    void fired(const asio::error_code& error) {
        if (closed_ || error || reported_) {
            return;
        }
        reported_ = true;
        scheduler_.post([self = shared_from_this(), ready = ready_] {
            if (auto callback = ready.lock()) {
                auto keep = callback;  // the callback may end the watch
                (*keep)();
            }
            // Posted even when the callback is gone, because reported_ blocks every wait until
            // acted() clears it. If the callback destroyed the watch, close() was posted first and
            // arm() does nothing.
            self->network_->post([waiter = self] { waiter->acted(); });
        });
    }

    Scheduler& scheduler_;
    std::shared_ptr<NetworkThread> network_;
    asio::posix::stream_descriptor descriptor_;
    std::weak_ptr<std::function<void()>> ready_;
    // These flags need no lock: after construction only the network thread touches them.
    bool wantRead_ = false;
    bool wantWrite_ = false;
    bool waitingRead_ = false;
    bool waitingWrite_ = false;
    bool reported_ = false;
    bool closed_ = false;
};

class NetworkThreadDescriptorWatch final : public DescriptorWatch {
  public:
    NetworkThreadDescriptorWatch(std::shared_ptr<NetworkThread> network,
                                 std::shared_ptr<Waiter> waiter, ReadyCallback ready)
        : network_(std::move(network)), waiter_(std::move(waiter)), ready_(std::move(ready)) {}

    // Releasing ready_ here makes a report still queued on the main thread find nothing to call,
    // even before close() has run.
    ~NetworkThreadDescriptorWatch() override {
        network_->post([waiter = waiter_] { waiter->close(); });
    }

    void setInterest(bool read, bool write) override {
        network_->post([waiter = waiter_, read, write] { waiter->setInterest(read, write); });
    }

  private:
    std::shared_ptr<NetworkThread> network_;
    std::shared_ptr<Waiter> waiter_;
    ReadyCallback ready_;  // the waiter holds it weakly: gone with this watch
};

}  // namespace

std::unique_ptr<DescriptorWatch> NetworkThreadDescriptorWatcher::watch(
    int descriptor, std::function<void()> ready) {
    // A failed duplication gives -1, which the Waiter accepts: the caller still gets a watch, but
    // one that never reports.
    const int duplicate = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    auto callback = std::make_shared<std::function<void()>>(std::move(ready));
    auto waiter = std::make_shared<Waiter>(scheduler_, network_, duplicate, callback);
    return std::make_unique<NetworkThreadDescriptorWatch>(network_, std::move(waiter),
                                                          std::move(callback));
}

}  // namespace nimbletrace
