// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ReceiverWatch.hpp"

#include "app/HeadlessEventPrinter.hpp"
#include "app/ReceiverControlCommand.hpp"

namespace nimbletrace {

ReceiverWatch::ReceiverWatch(std::ostream& out) : out_(out) {}

void ReceiverWatch::propertiesChanged(const QString&, const QVariantMap& changed,
                                      const QStringList&) {
    show(changed);
}

void ReceiverWatch::show(const QVariantMap& values) {
    values_.insert(values);
    const auto port = values_.value(QStringLiteral("ListeningPort")).toUInt();
    if (port > 0) {
        print("listening", HeadlessEventPrinter::listeningLine(static_cast<std::uint16_t>(port)));
    }
    print("status", HeadlessEventPrinter::statusLine(ReceiverControlCommand::statusFrom(values_)));
    print("pairing", HeadlessEventPrinter::pairingLine(
                         values_.value(QStringLiteral("PairingWindowOpen")).toBool()));
}

void ReceiverWatch::print(const std::string& kind, const std::string& line) {
    auto& last = printed_[kind];
    if (last != line) {
        last = line;
        out_ << line << std::endl;
    }
}

}  // namespace nimbletrace
