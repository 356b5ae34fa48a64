#include "adapters/tls_asio/NetworkThread.hpp"

#include <cassert>

namespace nimbletrace {

NetworkThread::NetworkThread()
    : work_(asio::make_work_guard(context_)), thread_([this] { run(); }) {}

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

void NetworkThread::run() {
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
