#include "adapters/tls_asio/AsioTlsTransport.hpp"

#include "adapters/tls_asio/AsioTlsListener.hpp"
#include "adapters/tls_asio/NetworkThread.hpp"

namespace nimbletrace {

AsioTlsTransport::AsioTlsTransport(Scheduler& scheduler)
    : scheduler_(scheduler), network_(std::make_shared<NetworkThread>()) {}

AsioTlsTransport::~AsioTlsTransport() {
    network_->stop();
}

Transport::Creation AsioTlsTransport::makeListener(const TLSParameters& parameters,
                                                   std::uint16_t port) {
    auto made = AsioTlsListener::make(scheduler_, network_, parameters, port);
    return Creation{std::move(made.listener), std::move(made.errorText)};
}

}  // namespace nimbletrace
