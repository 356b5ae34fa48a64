#pragma once

#include <memory>

#include "ports/Scheduler.hpp"
#include "ports/TransportListener.hpp"

namespace nimbletrace {

class NetworkThread;

/// TLS 1.2 pre-shared-key listeners and connections on standalone Asio and OpenSSL.
///
/// Threading: the transport owns one network thread running an io_context; every socket
/// lives there. Listeners and connections are used from the main thread, and everything they
/// report (states, new connections, receive and send completions) is only posted to the main
/// thread through Scheduler::post, holding its target weakly. The core may therefore drop a
/// listener or a connection at any time, even inside one of its callbacks: nothing is
/// reported for it afterwards. The scheduler must outlive the transport; destroying the
/// transport stops the thread, and connections still held afterwards stay inert.
class AsioTlsTransport final : public Transport {
  public:
    explicit AsioTlsTransport(Scheduler& scheduler);
    ~AsioTlsTransport() override;
    AsioTlsTransport(const AsioTlsTransport&) = delete;
    AsioTlsTransport& operator=(const AsioTlsTransport&) = delete;

    Creation makeListener(const TLSParameters& parameters, std::uint16_t port) override;

  private:
    Scheduler& scheduler_;
    std::shared_ptr<NetworkThread> network_;
};

}  // namespace nimbletrace
