// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/BusEventPrinter.hpp"

#include "ReceiverBusNames.hpp"
#include "adapters/dbus/ReceiverBusProperties.hpp"
#include "app/ReceiverEventLines.hpp"

namespace nimbletrace {

namespace Property = ReceiverBusNames::Property;

// Keeps a merged picture of the receiver's properties and prints an event line when the picture
// changes it. The first full read and each later change signal both go through show(), which
// rebuilds the lines from the merged map; print() then drops a line equal to the last one of its
// kind. Session signals bypass that filter, so two equal endings print twice.
BusEventPrinter::BusEventPrinter(std::ostream& out, bool verbose) : out_(out), verbose_(verbose) {}

void BusEventPrinter::propertiesChanged(const QString&, const QVariantMap& changed,
                                        const QStringList&) {
    show(changed);
}

void BusEventPrinter::show(const QVariantMap& values) {
    // Overwrites the keys that came and keeps the rest, so a signal carrying one property still
    // yields a complete status line.
    values_.insert(values);
    const auto port = values_.value(Property::ListeningPort).toUInt();
    // Port 0 prints nothing and leaves the remembered line alone: 5000, then 0, then 5000 again
    // prints one line.
    if (port > 0) {
        print("listening", ReceiverEventLines::listeningLine(static_cast<std::uint16_t>(port)));
    }
    print("status", ReceiverEventLines::statusLine(ReceiverBusProperties::statusFrom(values_)));
    print("pairing",
          ReceiverEventLines::pairingLine(values_.value(Property::PairingWindowOpen).toBool()));
    const auto pointer = values_.value(Property::PointerState).toString().toStdString();
    if (!pointer.empty()) {
        print("pointer", ReceiverEventLines::pointerStateLine(pointer));
    }
    const auto advertising = ReceiverEventLines::advertisingLine(
        values_.value(Property::AdvertisingState).toString().toStdString());
    if (advertising) {
        print("advertising", *advertising);
    }
}

void BusEventPrinter::sessionAuthenticated(const QString& peer, double handshakeSeconds) {
    if (verbose_) {
        out_ << ReceiverEventLines::verboseAuthenticatedLine(peer.toStdString(), handshakeSeconds)
             << std::endl;
    }
}

void BusEventPrinter::sessionEnded(const QString& reasonName, bool, const QString& peer) {
    const auto reason = sessionEndReasonNamed(reasonName.toStdString());
    if (!reason) {
        return;  // a newer receiver's reason: nothing to say about it
    }
    if (const auto line = ReceiverEventLines::sessionEndLine(*reason)) {
        out_ << *line << std::endl;
    }
    if (verbose_) {
        out_ << ReceiverEventLines::verboseEndLine(*reason, peer.toStdString()) << std::endl;
    }
}

void BusEventPrinter::print(const std::string& kind, const std::string& line) {
    // A kind seen for the first time starts as an empty string, so its first non-empty line is
    // printed.
    auto& last = printed_[kind];
    if (last != line) {
        last = line;
        out_ << line << std::endl;
    }
}

}  // namespace nimbletrace
