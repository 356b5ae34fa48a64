// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/AsioTlsTransport.hpp"

#include "adapters/tls_asio/AsioTlsListener.hpp"
#include "adapters/tls_asio/NetworkThread.hpp"
#include "adapters/tls_asio/NetworkThreadDescriptorWatcher.hpp"

namespace nimbletrace {
namespace {

// Handshakes are bulk work; what the person is doing right now, the input of the established
// connection, runs on the main thread. Below it, a flood of handshakes cannot take the CPU the
// main thread needs on a machine with few cores.
constexpr int handshakeNiceness = 10;

}  // namespace

AsioTlsTransport::AsioTlsTransport(Scheduler& scheduler, DescriptorWatcher& watcher)
    : scheduler_(scheduler),
      network_(std::make_shared<NetworkThread>("nt-network")),
      handshakes_(std::make_shared<NetworkThread>("nt-handshakes", handshakeNiceness)),
      watcher_(watcher) {}

AsioTlsTransport::AsioTlsTransport(Scheduler& scheduler)
    : scheduler_(scheduler),
      network_(std::make_shared<NetworkThread>("nt-network")),
      handshakes_(std::make_shared<NetworkThread>("nt-handshakes", handshakeNiceness)),
      ownWatcher_(std::make_unique<NetworkThreadDescriptorWatcher>(scheduler, network_)),
      watcher_(*ownWatcher_) {}

AsioTlsTransport::~AsioTlsTransport() {
    network_->stop();  // no more connections, then no more handshakes
    handshakes_->stop();
}

Transport::Creation AsioTlsTransport::makeListener(const TLSParameters& parameters,
                                                   std::uint16_t port) {
    auto made =
        AsioTlsListener::make(scheduler_, watcher_, network_, handshakes_, parameters, port);
    return Creation{std::move(made.listener), std::move(made.errorText)};
}

}  // namespace nimbletrace
