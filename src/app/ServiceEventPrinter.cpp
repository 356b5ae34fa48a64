// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ServiceEventPrinter.hpp"

#include "app/ReceiverEventLines.hpp"

namespace nimbletrace {

// Writes the service's changes as lines of text to the given stream, with the wording taken from
// ReceiverEventLines. Property changes are answered by reading the present value back from the
// service, while the other notifications print from their arguments. Service and stream are held
// by reference, so both must outlive the printer. The one piece of state kept between calls is the
// flag that stops the notice about input going nowhere from repeating.
ServiceEventPrinter::ServiceEventPrinter(const ReceiverService& service, std::ostream& out,
                                         bool verbose)
    : service_(service), out_(out), verbose_(verbose) {}

void ServiceEventPrinter::receiverServiceDidChange(Property property) {
    switch (property) {
        case Property::status:
            // A stopped status prints no line, but it still clears the flag below.
            if (service_.status().kind != ReceiverStatus::Kind::stopped) {
                out_ << ReceiverEventLines::statusLine(service_.status()) << std::endl;
            }
            // Each status change allows the notice again, so input that still goes nowhere
            // afterwards is explained once more.
            toldInputGoesNowhere_ = false;
            break;
        case Property::pairingWindow:
            out_ << ReceiverEventLines::pairingLine(service_.pairingWindow().endsAt.has_value())
                 << std::endl;
            break;
        case Property::hasAccessibilityPermission:
            printPointerState();
            // If the permission is granted and later lost, the next input gets its explanation
            // again.
            toldInputGoesNowhere_ = false;
            break;
        case Property::advertisingState:
            // Some states have no line; for those nothing is printed.
            if (const auto line =
                    ReceiverEventLines::advertisingLine(service_.advertisingStateText())) {
                out_ << *line << std::endl;
            }
            break;
        case Property::inputEventCount:
            // Input is still counted while the pointer cannot move; say once why it goes nowhere.
            if (!service_.hasAccessibilityPermission() && service_.inputEventCount() > 0 &&
                !toldInputGoesNowhere_) {
                // Without the permission, counts of 1, 2 and 3 give one line, at 1; the flag holds
                // back the others until a status or permission change clears it.
                toldInputGoesNowhere_ = true;
                out_ << ReceiverEventLines::inputGoesNowhereLine(service_.pointerStateText())
                     << std::endl;
            }
            break;
        // Properties not named above, such as connectionPIN, print nothing here, and a newly added
        // one would be ignored without a word.
        default:
            break;
    }
}

void ServiceEventPrinter::receiverServiceListenerDidBecomeReady(std::uint16_t port) {
    out_ << ReceiverEventLines::listeningLine(port) << std::endl;
}

void ServiceEventPrinter::receiverServiceSessionDidAuthenticate(const std::string& peer,
                                                                double handshakeSeconds) {
    if (verbose_) {
        out_ << ReceiverEventLines::verboseAuthenticatedLine(peer, handshakeSeconds) << std::endl;
    }
}

void ServiceEventPrinter::receiverServiceSessionDidEnd(SessionEndReason reason, bool,
                                                       const std::string& peer) {
    // The two lines are independent: a session's end can print both, either one, or neither when
    // the reason has no line and verbose is off.
    if (const auto line = ReceiverEventLines::sessionEndLine(reason)) {
        out_ << *line << std::endl;
    }
    if (verbose_) {
        out_ << ReceiverEventLines::verboseEndLine(reason, peer) << std::endl;
    }
}

void ServiceEventPrinter::receiverServiceDidFindDamagedItem(const DamagedItemReport& report) {
    out_ << ReceiverEventLines::damagedItemLine(report) << std::endl;
}

void ServiceEventPrinter::receiverServicePairingCouldNotStoreDevice(const std::string& problem) {
    out_ << ReceiverEventLines::pairingNotStoredLine(problem) << std::endl;
}

void ServiceEventPrinter::printCurrentState() {
    // Goes through the same handler as a live report, so both read alike. Nothing remembers what
    // was printed: a second call repeats it.
    for (const DamagedItemReport& report : service_.damagedItems()) {
        receiverServiceDidFindDamagedItem(report);
    }
    printPointerState();
    if (const auto line = ReceiverEventLines::advertisingLine(service_.advertisingStateText())) {
        out_ << *line << std::endl;
    }
}

void ServiceEventPrinter::printPointerState() {
    out_ << ReceiverEventLines::pointerStateLine(service_.pointerStateText()) << std::endl;
}

}  // namespace nimbletrace
