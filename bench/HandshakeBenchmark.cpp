// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// bench_handshake: what one full TLS 1.2 DHE-PSK handshake costs the receiver, on loopback.
//
// A client thread in this process connects again and again; the receiver's transport sends a
// line as soon as each connection is ready. For each handshake it prints:
// - receiver CPU: the process's CPU time minus the client thread's own, so the network
//   thread and the main thread together (goal: under 3 ms);
// - connect to first byte: wall time from the TCP connect to the first application byte
//   (goal: median under 10 ms).
// Usage: bench_handshake [handshakes]  (default 300)
// Exits 1 when any handshake fails, so that a short run in the tests catches a broken
// handshake; a missed goal only prints MISSED.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TlsEndpointSteps.hpp"
#include "adapters/tls_asio/AsioTlsTransport.hpp"
#include "adapters/tls_asio/PskTlsConfiguration.hpp"
#include "adapters/tls_asio/TlsEndpoint.hpp"
#include "core/protocol/NativeTLSConfiguration.hpp"

namespace {

using nimbletrace::Bytes;
using nimbletrace::NativeTLSConfiguration;

constexpr int defaultHandshakes = 300;
// These run first and leave no sample, so the default run makes 310 connections and measures the
// last 300.
constexpr int warmUpHandshakes = 10;
constexpr double receiverCpuGoalMs = 3.0;
constexpr double firstByteGoalMs = 10.0;
constexpr std::size_t receiveLimit = 65536;

/// Posted tasks run on the thread that calls runUntil; no timers are used here.
class LoopScheduler : public nimbletrace::Scheduler {
  public:
    // Takes tasks from other threads as well as its own. The notify comes after the lock is
    // released, so the woken thread need not wait for the mutex.
    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }
    // The task is dropped and never runs, so a caller gets neither a timer nor a handle to cancel.
    std::unique_ptr<nimbletrace::CancellableTask> runAfter(double, std::function<void()>) override {
        return nullptr;
    }
    nimbletrace::WallInstant now() const override { return {}; }
    bool isMainThread() const override { return std::this_thread::get_id() == mainThread_; }

    // Leaves as soon as done is seen between tasks, even if tasks are still queued. Setting done
    // does not signal wake_, so the 10 ms wait limit is what lets an idle loop notice it.
    void runUntil(const std::atomic<bool>& done) {
        while (!done) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, std::chrono::milliseconds(10),
                               [&] { return !tasks_.empty(); });
                if (tasks_.empty()) {
                    continue;
                }
                // The task is moved out and run after the lock is released. A task may call post,
                // which takes the same non-recursive mutex and would deadlock if it were still
                // held.
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

  private:
    // Taken at construction, so the scheduler must be created on the thread that later calls
    // runUntil for isMainThread to be true inside tasks.
    std::thread::id mainThread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
};

/// The receiver side: accepts, says "ok" when ready, reads until the client leaves.
class Receiver {
  public:
    Receiver(nimbletrace::Transport& transport, const nimbletrace::TLSParameters& parameters) {
        auto creation = transport.makeListener(parameters, 0);
        if (!creation.listener) {
            std::fprintf(stderr, "bench_handshake: %s\n", creation.errorText.c_str());
            std::exit(1);
        }
        listener_ = std::move(creation.listener);
        // Set before start, so that no connection can arrive without a handler to take it.
        listener_->setNewConnectionHandler([this](auto connection) { accept(connection); });
        listener_->start();
    }

    std::uint16_t port() const { return listener_->port(); }

  private:
    using Connection = std::shared_ptr<nimbletrace::TransportConnection>;

    void accept(const Connection& connection) {
        connections_.push_back(connection);
        std::weak_ptr<nimbletrace::TransportConnection> weak = connection;
        connection->setStateHandler([this, weak](const auto& change) {
            auto alive = weak.lock();
            if (!alive) {
                return;
            }
            switch (change.state) {
                case nimbletrace::TransportConnection::State::handshaking:
                    break;  // the peer's first bytes: the handshake goes on
                case nimbletrace::TransportConnection::State::ready:
                    alive->send(Bytes{'o', 'k', '\n'}, nullptr);
                    readUntilGone(alive);
                    break;
                default:
                    drop(alive);
            }
        });
        connection->start();
    }

    // Each callback asks for the next receive, so exactly one is requested at a time. The received
    // bytes are ignored; only end of stream or an error matters.
    void readUntilGone(const Connection& connection) {
        std::weak_ptr<nimbletrace::TransportConnection> weak = connection;
        connection->receive(receiveLimit, [this, weak](auto received) {
            if (auto alive = weak.lock()) {
                if (received.isComplete || received.error) {
                    drop(alive);
                } else {
                    readUntilGone(alive);
                }
            }
        });
    }

    // Erasing a connection that is already gone does nothing, so the state handler and the receive
    // callback may both report the same end. Callers pass their own locked pointer, not a
    // reference into the vector, so the argument stays valid during the erase.
    void drop(const Connection& connection) { std::erase(connections_, connection); }

    std::unique_ptr<nimbletrace::TransportListener> listener_;
    std::vector<Connection> connections_;
};

using nimbletrace::PskTlsConfiguration;
using nimbletrace::TlsEndpoint;
using nimbletrace::bench::untilDone;

std::shared_ptr<PskTlsConfiguration> clientConfiguration(const Bytes& identity, const Bytes& key) {
    std::string errorText;
    auto configuration = PskTlsConfiguration::make(PskTlsConfiguration::Role::client, errorText);
    if (!configuration) {
        std::fprintf(stderr, "bench_handshake: %s\n", errorText.c_str());
        std::exit(1);
    }
    const std::string_view name(reinterpret_cast<const char*>(identity.data()), identity.size());
    if (!configuration->setClientCredential(name, key, errorText)) {
        std::fprintf(stderr, "bench_handshake: %s\n", errorText.c_str());
        std::exit(1);
    }
    return configuration;
}

// Seconds and nanoseconds are joined into milliseconds: 2 s and 500,000 ns give 2000.5.
double cpuMilliseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Sample {
    double receiverCpuMs;
    double firstByteMs;
};

/// One handshake from the client's side; nothing when it failed.
std::optional<Sample> handshakeOnce(const std::shared_ptr<PskTlsConfiguration>& configuration,
                                    std::uint16_t port) {
    const double processBefore = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double clientBefore = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();

    const int socketDescriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int on = 1;
    setsockopt(socketDescriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(socketDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socketDescriptor);
        return std::nullopt;
    }
    auto endpoint = TlsEndpoint::make(configuration, socketDescriptor);  // owns the socket now
    if (!endpoint) {
        return std::nullopt;
    }
    std::uint8_t byte = 0;
    const bool gotFirstByte =
        untilDone(*endpoint, [&] { return endpoint->handshake(); }) == TlsEndpoint::Outcome::done &&
        untilDone(*endpoint, [&] { return endpoint->read(&byte, 1).outcome; }) ==
            TlsEndpoint::Outcome::done;
    if (!gotFirstByte) {
        return std::nullopt;
    }
    const auto firstByte = std::chrono::steady_clock::now();
    // Let the receiver finish with this connection before the next starts, so its cleanup is
    // counted here too.
    shutdown(endpoint->descriptor(), SHUT_WR);
    pollfd closed{endpoint->descriptor(), POLLIN, 0};
    char rest[64];
    while (poll(&closed, 1, -1) > 0 && recv(endpoint->descriptor(), rest, sizeof rest, 0) > 0) {
    }
    const double process = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    const double client = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - clientBefore;
    return Sample{process - client,
                  std::chrono::duration<double, std::milli>(firstByte - start).count()};
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

}  // namespace

int main(int argc, char** argv) {
    const int handshakes = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultHandshakes;
    const auto credential = NativeTLSConfiguration::Credential::trustedToken(
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    const auto configuration = clientConfiguration(NativeTLSConfiguration::identity(credential),
                                                   NativeTLSConfiguration::keyData(credential));

    LoopScheduler scheduler;
    nimbletrace::AsioTlsTransport transport(scheduler);
    Receiver receiver(
        transport, NativeTLSConfiguration::parameters(
                       {NativeTLSConfiguration::Credential::pairingCode("12345678"), credential}));

    std::atomic<bool> done = false;
    std::vector<Sample> samples;
    int failures = 0;
    std::thread client([&] {
        for (int i = 0; i < warmUpHandshakes + handshakes; ++i) {
            auto sample = handshakeOnce(configuration, receiver.port());
            if (!sample) {
                ++failures;
            } else if (i >= warmUpHandshakes) {
                samples.push_back(*sample);
            }
        }
        done = true;
    });
    scheduler.runUntil(done);
    client.join();

    if (samples.empty() || failures > 0) {
        std::fprintf(stderr, "bench_handshake: %d of %d handshakes failed\n", failures,
                     warmUpHandshakes + handshakes);
        return 1;
    }
    std::vector<double> cpu;
    std::vector<double> firstByte;
    for (const auto& sample : samples) {
        cpu.push_back(sample.receiverCpuMs);
        firstByte.push_back(sample.firstByteMs);
    }
    const double cpuMedian = percentile(cpu, 0.5);
    const double firstByteMedian = percentile(firstByte, 0.5);
    std::printf("handshakes: %zu (failed: %d)\n", samples.size(), failures);
    std::printf("receiver CPU per handshake:  median %.3f ms  p99 %.3f ms  (goal < %.1f ms) %s\n",
                cpuMedian, percentile(cpu, 0.99), receiverCpuGoalMs,
                cpuMedian < receiverCpuGoalMs ? "met" : "MISSED");
    std::printf("connect to first byte:       median %.3f ms  p99 %.3f ms  (goal < %.1f ms) %s\n",
                firstByteMedian, percentile(firstByte, 0.99), firstByteGoalMs,
                firstByteMedian < firstByteGoalMs ? "met" : "MISSED");
    return 0;
}
