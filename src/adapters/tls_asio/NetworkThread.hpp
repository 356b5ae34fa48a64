// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <mutex>
#include <thread>
#include <utility>

namespace nimbletrace {

/// A thread running an io_context for the TLS transport's sockets. Listeners and connections
/// share it, so it outlives the transport for as long as any of them exists.
class NetworkThread {
  public:
    /// `name` names the thread (as `ps -L` and /proc show it; at most 15 bytes); `niceness`
    /// above 0 runs it at that lower priority (its own nice value).
    explicit NetworkThread(const char* name, int niceness = 0);
    ~NetworkThread();
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    asio::io_context& context() { return context_; }

    /// Runs task on the network thread. Once stopped, the task is dropped unrun (on the
    /// caller's thread), so nothing starts on a context that no longer runs.
    template <typename Task>
    void post(Task&& task) {
        std::unique_lock lock(mutex_);
        if (running_) {
            asio::post(context_, std::forward<Task>(task));
        }
    }

    /// Stops the thread, waits for it, and destroys every pending operation while the
    /// context's services still exist. Never call it from the network thread.
    void stop();

    bool isCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  private:
    // io_context keeps shutdown() protected; it is what its own destructor does first.
    class Context : public asio::io_context {
      public:
        using asio::io_context::shutdown;
    };

    void run(const char* name, int niceness);

    Context context_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::mutex mutex_;
    bool running_ = true;
    std::thread thread_;
};

}  // namespace nimbletrace
