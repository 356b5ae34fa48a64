// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/HeadlessEventPrinter.hpp"

namespace nimbletrace {

HeadlessEventPrinter::HeadlessEventPrinter(const ReceiverService& service, std::ostream& out)
    : service_(service), out_(out) {}

void HeadlessEventPrinter::receiverServiceDidChange(Property property) {
    switch (property) {
        case Property::status:
            if (service_.status().kind != ReceiverStatus::Kind::stopped) {
                out_ << statusLine(service_.status()) << std::endl;
            }
            break;
        case Property::pairingWindow:
            out_ << pairingLine(service_.pairingWindow().endsAt.has_value()) << std::endl;
            break;
        default:
            break;
    }
}

void HeadlessEventPrinter::receiverServiceListenerDidBecomeReady(std::uint16_t port) {
    out_ << listeningLine(port) << std::endl;
}

std::string HeadlessEventPrinter::statusLine(const ReceiverStatus& status) {
    switch (status.kind) {
        case ReceiverStatus::Kind::waiting:
            return "status waiting";
        case ReceiverStatus::Kind::connected:
            return "status connected " + status.deviceID.lowercaseText() + ' ' + status.name;
        case ReceiverStatus::Kind::failed:
            return "status failed " + status.message;
        case ReceiverStatus::Kind::stopped:
            break;
    }
    return "status stopped";
}

std::string HeadlessEventPrinter::pairingLine(bool open) {
    return open ? "pairing open" : "pairing closed";
}

std::string HeadlessEventPrinter::listeningLine(std::uint16_t port) {
    return "listening " + std::to_string(port);
}

}  // namespace nimbletrace
