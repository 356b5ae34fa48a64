// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/NetworkThread.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cassert>

namespace nimbletrace {

NetworkThread::NetworkThread(const char* name, int niceness)
    : work_(asio::make_work_guard(context_)),
      thread_([this, name, niceness] { run(name, niceness); }) {}

NetworkThread::~NetworkThread() {
    stop();
}

void NetworkThread::stop() {
    {
        std::unique_lock lock(mutex_);
        if (!running_) {
            return;
        }
        running_ = false;
    }
    assert(!isCurrentThread());
    work_.reset();
    context_.stop();
    thread_.join();
    // Pending handlers own the streams and acceptors they serve; destroying them now, while
    // the socket services exist, lets those close cleanly.
    context_.shutdown();
}

void NetworkThread::run(const char* name, int niceness) {
    pthread_setname_np(pthread_self(), name);
    if (niceness > 0) {
        // Only this thread: on Linux a nice value belongs to the thread whose ID is given.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
    }
    for (;;) {
        try {
            context_.run();
            return;
        } catch (...) {
            // Handlers report errors by code; only allocation can throw here. Keep serving the
            // other connections rather than ending the thread.
        }
    }
}

}  // namespace nimbletrace
