// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>

#include "ports/DescriptorWatcher.hpp"
#include "ports/Scheduler.hpp"
#include "ports/TransportListener.hpp"

namespace nimbletrace {

class NetworkThread;

/// TLS 1.2 pre-shared-key listeners and connections on standalone Asio and OpenSSL.
///
/// Threading: the transport owns two network threads running an io_context each: on one,
/// listening sockets accept; on the other, at a lower priority, every TLS handshake runs. A
/// flood of handshakes (key exchange on every connect) then neither holds up the main thread,
/// which serves the person's input, nor delays a listener's start. What they report (states, new
/// connections) is only posted to the main thread through Scheduler::post, holding its target
/// weakly. A connection whose handshake is done leaves the network thread: the main thread reads
/// and writes it itself when the DescriptorWatcher says its socket is ready, so established
/// connections are not queued behind handshakes and a message costs no hand-off between threads.
/// The core may drop a listener or a connection at any time, even inside one of its callbacks:
/// nothing is reported for it afterwards. The scheduler and the watcher must outlive the transport;
/// destroying the transport stops the thread, and connections still held afterwards stay
/// inert.
class AsioTlsTransport final : public Transport {
  public:
    /// Established connections are served on the main thread through `watcher`.
    AsioTlsTransport(Scheduler& scheduler, DescriptorWatcher& watcher);
    /// For a main thread that cannot watch descriptors: the network thread watches them and
    /// posts their readiness (one thread hand-off per readiness).
    explicit AsioTlsTransport(Scheduler& scheduler);
    ~AsioTlsTransport() override;
    AsioTlsTransport(const AsioTlsTransport&) = delete;
    AsioTlsTransport& operator=(const AsioTlsTransport&) = delete;

    Creation makeListener(const TLSParameters& parameters, std::uint16_t port) override;

  private:
    Scheduler& scheduler_;
    std::shared_ptr<NetworkThread> network_;
    std::shared_ptr<NetworkThread> handshakes_;
    std::unique_ptr<DescriptorWatcher> ownWatcher_;
    DescriptorWatcher& watcher_;
};

}  // namespace nimbletrace
