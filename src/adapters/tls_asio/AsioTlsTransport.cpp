#include "adapters/tls_asio/AsioTlsTransport.hpp"

#include "adapters/tls_asio/AsioTlsListener.hpp"
#include "adapters/tls_asio/NetworkThread.hpp"
#include "adapters/tls_asio/NetworkThreadDescriptorWatcher.hpp"

namespace nimbletrace {

AsioTlsTransport::AsioTlsTransport(Scheduler& scheduler, DescriptorWatcher& watcher)
    : scheduler_(scheduler), network_(std::make_shared<NetworkThread>()), watcher_(watcher) {}

AsioTlsTransport::AsioTlsTransport(Scheduler& scheduler)
    : scheduler_(scheduler),
      network_(std::make_shared<NetworkThread>()),
      ownWatcher_(std::make_unique<NetworkThreadDescriptorWatcher>(scheduler, network_)),
      watcher_(*ownWatcher_) {}

AsioTlsTransport::~AsioTlsTransport() {
    network_->stop();
}

Transport::Creation AsioTlsTransport::makeListener(const TLSParameters& parameters,
                                                   std::uint16_t port) {
    auto made = AsioTlsListener::make(scheduler_, watcher_, network_, parameters, port);
    return Creation{std::move(made.listener), std::move(made.errorText)};
}

}  // namespace nimbletrace
