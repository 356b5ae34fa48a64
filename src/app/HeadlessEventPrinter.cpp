#include "app/HeadlessEventPrinter.hpp"

namespace nimbletrace {

HeadlessEventPrinter::HeadlessEventPrinter(const ReceiverService& service, std::ostream& out)
    : service_(service), out_(out) {}

void HeadlessEventPrinter::receiverServiceDidChange(Property property) {
    switch (property) {
        case Property::status:
            printStatus();
            break;
        case Property::pairingWindow:
            out_ << (service_.pairingWindow().endsAt ? "pairing open" : "pairing closed")
                 << std::endl;
            break;
        default:
            break;
    }
}

void HeadlessEventPrinter::receiverServiceListenerDidBecomeReady(std::uint16_t port) {
    out_ << "listening " << port << std::endl;
}

void HeadlessEventPrinter::printStatus() {
    const auto& status = service_.status();
    switch (status.kind) {
        case ReceiverStatus::Kind::waiting:
            out_ << "status waiting" << std::endl;
            break;
        case ReceiverStatus::Kind::connected:
            out_ << "status connected " << status.deviceID.lowercaseText() << ' ' << status.name
                 << std::endl;
            break;
        case ReceiverStatus::Kind::failed:
            out_ << "status failed " << status.message << std::endl;
            break;
        case ReceiverStatus::Kind::stopped:
            break;
    }
}

}  // namespace nimbletrace
