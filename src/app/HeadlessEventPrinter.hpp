#pragma once

#include <ostream>

#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// Prints one line per receiver event for scripts and tests: "listening <port>",
/// "status ...", "pairing open", "pairing closed". Flushed at once; never a secret.
class HeadlessEventPrinter : public ReceiverServiceObserver {
  public:
    HeadlessEventPrinter(const ReceiverService& service, std::ostream& out);

    void receiverServiceDidChange(Property property) override;
    void receiverServiceListenerDidBecomeReady(std::uint16_t port) override;

  private:
    void printStatus();

    const ReceiverService& service_;
    std::ostream& out_;
};

}  // namespace nimbletrace
