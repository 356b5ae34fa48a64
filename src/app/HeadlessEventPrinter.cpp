// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/HeadlessEventPrinter.hpp"

#include <cmath>

namespace nimbletrace {

// Turns the receiver service's callbacks into text lines on a stream. Callbacks and
// printCurrentState pass the service's current state or their own arguments to static functions
// that build the text, then write it with std::endl, which also flushes. Those builders use no
// member, so they work without a printer; the ones returning an optional decide whether there is a
// line at all. The one thing remembered between callbacks is whether the warning about unposted
// input has been given. The service and the stream are held by reference and must outlive the
// printer.
HeadlessEventPrinter::HeadlessEventPrinter(const ReceiverService& service, std::ostream& out,
                                           bool verbose)
    : service_(service), out_(out), verbose_(verbose) {}

void HeadlessEventPrinter::receiverServiceDidChange(Property property) {
    switch (property) {
        case Property::status:
            // A stopped status prints nothing here, although statusLine has words for it, since
            // other callers may pass one.
            if (service_.status().kind != ReceiverStatus::Kind::stopped) {
                out_ << statusLine(service_.status()) << std::endl;
            }
            // A status change, even to stopped, allows the input warning again, so a new
            // connection without the permission is told once more.
            toldInputGoesNowhere_ = false;
            break;
        case Property::pairingWindow:
            out_ << pairingLine(service_.pairingWindow().endsAt.has_value()) << std::endl;
            break;
        case Property::hasAccessibilityPermission:
            printPointerState();
            // Cleared after a grant as well as a loss: if the permission goes away again later,
            // the next counted input gives a fresh warning.
            toldInputGoesNowhere_ = false;
            break;
        case Property::advertisingState:
            if (const auto line = advertisingLine(service_.advertisingStateText())) {
                out_ << *line << std::endl;
            }
            break;
        case Property::inputEventCount:
            // Input is still counted while the pointer cannot move; say once why it goes nowhere.
            if (!service_.hasAccessibilityPermission() && service_.inputEventCount() > 0 &&
                !toldInputGoesNowhere_) {
                // Stays set while the count rises, so counts of 1, 2 and 3 without the permission
                // print one line, until a status or permission change clears it.
                toldInputGoesNowhere_ = true;
                out_ << inputGoesNowhereLine(service_.pointerStateText()) << std::endl;
            }
            break;
        default:
            break;
    }
}

void HeadlessEventPrinter::receiverServiceListenerDidBecomeReady(std::uint16_t port) {
    out_ << listeningLine(port) << std::endl;
}

void HeadlessEventPrinter::receiverServiceSessionDidAuthenticate(const std::string& peer,
                                                                 double handshakeSeconds) {
    if (verbose_) {
        out_ << verboseAuthenticatedLine(peer, handshakeSeconds) << std::endl;
    }
}

void HeadlessEventPrinter::receiverServiceSessionDidEnd(SessionEndReason reason, bool,
                                                        const std::string& peer) {
    // With verbose set, a refused pairing prints two lines, this one first; a peer that simply
    // closed prints just the verbose one.
    if (const auto line = sessionEndLine(reason)) {
        out_ << *line << std::endl;
    }
    if (verbose_) {
        out_ << verboseEndLine(reason, peer) << std::endl;
    }
}

// Must run before the printer is added as an observer, or the pointer line could follow the
// changes it is meant to precede. Status and pairing are left to their own callbacks.
void HeadlessEventPrinter::printCurrentState() {
    printPointerState();
    if (const auto line = advertisingLine(service_.advertisingStateText())) {
        out_ << *line << std::endl;
    }
}

void HeadlessEventPrinter::printPointerState() {
    out_ << pointerStateLine(service_.pointerStateText()) << std::endl;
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
    // Reached by stopped, whose case leaves the switch, so every path returns a string.
    return "status stopped";
}

std::string HeadlessEventPrinter::pairingLine(bool open) {
    return open ? "pairing open" : "pairing closed";
}

std::string HeadlessEventPrinter::listeningLine(std::uint16_t port) {
    return "listening " + std::to_string(port);
}

std::string HeadlessEventPrinter::pointerStateLine(const std::string& state) {
    return "pointer " + state;
}

std::optional<std::string> HeadlessEventPrinter::advertisingLine(const std::string& state) {
    if (state.empty()) {
        return std::nullopt;
    }
    // A state that already carries the prefix passes unchanged: "advertising Desk" stays as it is,
    // while "unavailable no daemon" becomes "advertising unavailable no daemon".
    return state.starts_with("advertising ") ? state : "advertising " + state;
}

std::optional<std::string> HeadlessEventPrinter::sessionEndLine(SessionEndReason reason) {
    switch (reason) {
        case SessionEndReason::pairingRefused:
            return "pairing attempt refused (wrong PIN or window closed)";
        case SessionEndReason::resumeRefused:
            return "resume refused (unknown or revoked device)";
        case SessionEndReason::handshakeTimeout:
            return "session closed handshake timeout";
        case SessionEndReason::authenticationTimeout:
            return "session closed authentication timeout";
        case SessionEndReason::watchdog:
        case SessionEndReason::rate:
        case SessionEndReason::bytes:
        case SessionEndReason::malformed:
            return "session closed " + std::string(sessionEndReasonName(reason));
        case SessionEndReason::peerClosed:
        case SessionEndReason::closedByReceiver:
        case SessionEndReason::connectionFailed:
        // A failed connection or handshake is silent here too, so its reason appears only in the
        // verbose line.
        case SessionEndReason::handshakeFailed:
            break;
    }
    return std::nullopt;
}

std::string HeadlessEventPrinter::verboseAuthenticatedLine(const std::string& peer,
                                                           double handshakeSeconds) {
    // Rounds to the nearest millisecond: 0.0426 seconds gives 42.6 and prints 43, and anything
    // under half a millisecond prints 0.
    const auto milliseconds = std::lround(handshakeSeconds * 1000.0);
    return "connection " + peer + " authenticated, handshake " + std::to_string(milliseconds) +
           " ms";
}

std::string HeadlessEventPrinter::verboseEndLine(SessionEndReason reason, const std::string& peer) {
    return "connection " + peer + " ended " + std::string(sessionEndReasonName(reason));
}

std::string HeadlessEventPrinter::inputGoesNowhereLine(const std::string& pointerState) {
    return "input counted but not posted: pointer " + pointerState;
}

}  // namespace nimbletrace
