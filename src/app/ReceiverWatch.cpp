// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ReceiverWatch.hpp"

#include "app/HeadlessEventPrinter.hpp"
#include "app/ReceiverControlCommand.hpp"

namespace nimbletrace {

// Prints the receiver's state and session events as text lines. State updates are merged into
// values_, and each line is built from the merged map; print then drops a line equal to the last
// one of its kind. Session events go straight to the stream, so two equal ones in a row both
// appear.
ReceiverWatch::ReceiverWatch(std::ostream& out, bool verbose) : out_(out), verbose_(verbose) {}

void ReceiverWatch::propertiesChanged(const QString&, const QVariantMap& changed,
                                      const QStringList&) {
    show(changed);
}

void ReceiverWatch::show(const QVariantMap& values) {
    // New values replace those with the same key and the rest stay, so an update with only
    // PairingWindowOpen still gives a full status line.
    values_.insert(values);
    const auto port = values_.value(QStringLiteral("ListeningPort")).toUInt();
    // A port not yet received reads as 0 and prints nothing.
    if (port > 0) {
        print("listening", HeadlessEventPrinter::listeningLine(static_cast<std::uint16_t>(port)));
    }
    print("status", HeadlessEventPrinter::statusLine(ReceiverControlCommand::statusFrom(values_)));
    print("pairing", HeadlessEventPrinter::pairingLine(
                         values_.value(QStringLiteral("PairingWindowOpen")).toBool()));
    const auto pointer = values_.value(QStringLiteral("PointerState")).toString().toStdString();
    if (!pointer.empty()) {
        print("pointer", HeadlessEventPrinter::pointerStateLine(pointer));
    }
    const auto advertising = HeadlessEventPrinter::advertisingLine(
        values_.value(QStringLiteral("AdvertisingState")).toString().toStdString());
    if (advertising) {
        print("advertising", *advertising);
    }
}

void ReceiverWatch::sessionAuthenticated(const QString& peer, double handshakeSeconds) {
    if (verbose_) {
        out_ << HeadlessEventPrinter::verboseAuthenticatedLine(peer.toStdString(), handshakeSeconds)
             << std::endl;
    }
}

void ReceiverWatch::sessionEnded(const QString& reasonName, bool, const QString& peer) {
    const auto reason = sessionEndReasonNamed(reasonName.toStdString());
    if (!reason) {
        return;  // a newer receiver's reason: nothing to say about it
    }
    // Not every reason has a short line; the verbose line below does not depend on it.
    if (const auto line = HeadlessEventPrinter::sessionEndLine(*reason)) {
        out_ << *line << std::endl;
    }
    if (verbose_) {
        out_ << HeadlessEventPrinter::verboseEndLine(*reason, peer.toStdString()) << std::endl;
    }
}

void ReceiverWatch::print(const std::string& kind, const std::string& line) {
    // A kind seen for the first time starts as an empty string, so its first line differs and is
    // printed.
    auto& last = printed_[kind];
    if (last != line) {
        last = line;
        out_ << line << std::endl;
    }
}

}  // namespace nimbletrace
