// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/XTestDisplayOwner.hpp"

#include <X11/Xlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "adapters/pointer/x11/XTestDisplay.hpp"
#include "ports/DescriptorWatcher.hpp"

namespace nimbletrace {

/// One opening, shared by the main thread and the thread that opens: the thread may outlive the
/// owner (a server stopped for good keeps it waiting until the process ends).
struct XTestDisplayOwner::Opening {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::unique_ptr<XTestDisplay> display;
    std::atomic<bool> abandoned{false};
    bool retriesUntilOpen = false;
    /// Readable once done, for the main thread's descriptor watcher.
    int doneSignal = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    Opening() = default;
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
    ~Opening() {
        if (doneSignal >= 0) {
            ::close(doneSignal);
        }
    }

    void finish(std::unique_ptr<XTestDisplay> opened) {
        {
            std::scoped_lock lock(mutex);
            display = std::move(opened);
            done = true;
        }
        finished.notify_all();
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(doneSignal, &one, sizeof one);
    }
};

XTestDisplayOwner::XTestDisplayOwner(std::optional<std::string> displayName,
                                     std::function<Clock::time_point()> now,
                                     DescriptorWatcher* watcher)
    : displayName_(std::move(displayName)), now_(std::move(now)), watcher_(watcher) {}

XTestDisplayOwner::~XTestDisplayOwner() {
    if (opening_) {
        opening_->abandoned = true;  // a retrying opening stops; one that waits finishes alone
    }
}

bool XTestDisplayOwner::isWaitingForServer() const {
    // A server looked for in the background is not there yet: that is no server, not a
    // server that does not answer.
    return opening_ != nullptr && !opening_->retriesUntilOpen;
}

void XTestDisplayOwner::setChangeHandler(std::function<void()> handler) {
    changeHandler_ = std::move(handler);
    if (display_) {
        watchConnection();
    }
}

XTestDisplay* XTestDisplayOwner::display() {
    dropLostConnection();
    if (!display_ && (!nextAttemptAt_ || now_() >= *nextAttemptAt_)) {
        connect();
    }
    return display_.get();
}

XTestDisplay* XTestDisplayOwner::checkedDisplay() {
    if (display_) {
        display_->isStillConnected();  // a lost server shows as the end of its input
    }
    dropLostConnection();
    if (!display_ && opening_ && opening_->retriesUntilOpen && !takeFinishedOpening()) {
        // A read comes from the user and tries at once, not at the background's next turn.
        opening_->abandoned = true;
        opening_.reset();
        openingWatch_.reset();
    }
    if (!display_) {
        connect();
    }
    return display_.get();
}

void XTestDisplayOwner::dropLostConnection() {
    if (display_ && display_->isLost()) {
        connectionWatch_.reset();
        display_.reset();
    }
}

void XTestDisplayOwner::connect() {
    // An opening already under way (a server that did not answer, or one looked for in the
    // background) is not waited for again: only taken if it has finished.
    if (opening_) {
        takeFinishedOpening();
        return;
    }
    startOpening(false);
    {
        std::unique_lock lock(opening_->mutex);
        opening_->finished.wait_for(lock, openDeadline, [this] { return opening_->done; });
    }
    if (takeFinishedOpening() && !display_) {
        lookForServerInBackground();
    }
}

void XTestDisplayOwner::startOpening(bool retryUntilOpen) {
    opening_ = std::make_shared<Opening>();
    opening_->retriesUntilOpen = retryUntilOpen;
    std::thread([opening = opening_, name = displayName_, watcher = watcher_, retryUntilOpen] {
        for (;;) {
            auto opened = XTestDisplay::open(name ? name->c_str() : nullptr, watcher);
            if (opened || !retryUntilOpen || opening->abandoned) {
                opening->finish(std::move(opened));
                return;
            }
            std::this_thread::sleep_for(reconnectInterval);
        }
    }).detach();
    if (watcher_ != nullptr && opening_->doneSignal >= 0) {
        openingWatch_ = watcher_->watch(opening_->doneSignal, [this] { openingFinished(); });
        openingWatch_->setInterest(true, false);
    }
}

bool XTestDisplayOwner::takeFinishedOpening() {
    std::unique_ptr<XTestDisplay> opened;
    {
        std::scoped_lock lock(opening_->mutex);
        if (!opening_->done) {
            return false;
        }
        opened = std::move(opening_->display);
    }
    opening_.reset();
    openingWatch_.reset();
    display_ = std::move(opened);
    if (display_) {
        ++connectionCount_;
        nextAttemptAt_.reset();
        watchConnection();
    } else {
        nextAttemptAt_ = now_() + reconnectInterval;
    }
    return true;
}

void XTestDisplayOwner::openingFinished() {
    if (!opening_ || !takeFinishedOpening()) {
        return;
    }
    if (!display_) {
        lookForServerInBackground();
    }
    if (changeHandler_) {
        changeHandler_();
    }
}

void XTestDisplayOwner::watchConnection() {
    connectionWatch_.reset();
    if (watcher_ == nullptr || !changeHandler_) {
        return;
    }
    // This connection asks for no events and its requests have no replies: its socket reads
    // only when the server goes away (or sends an error, which is read and dropped).
    connectionWatch_ =
        watcher_->watch(XConnectionNumber(display_->handle()), [this] { connectionReadable(); });
    connectionWatch_->setInterest(true, false);
}

void XTestDisplayOwner::connectionReadable() {
    if (!display_ || display_->isStillConnected()) {
        return;
    }
    dropLostConnection();
    lookForServerInBackground();
    if (changeHandler_) {
        changeHandler_();
    }
}

void XTestDisplayOwner::lookForServerInBackground() {
    if (!opening_ && watcher_ != nullptr && changeHandler_) {
        startOpening(true);
    }
}

}  // namespace nimbletrace
