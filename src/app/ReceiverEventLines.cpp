// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ReceiverEventLines.hpp"

#include <cmath>

#include "core/service/ReceiverStatusTable.hpp"

namespace nimbletrace {

// Builds the wording of the receiver's event lines, one function for each kind of event, and
// leaves the printing to the caller. The functions share no state and add no newline. Those that
// return an optional give nothing when the event has no line of its own. Status wording comes from
// ReceiverStatusTable and some end reasons from sessionEndReasonName; the rest is written here.
std::string ReceiverEventLines::statusLine(const ReceiverStatus& status) {
    return ReceiverStatusTable::eventLine(status);
}

std::string ReceiverEventLines::pairingLine(bool open) {
    return open ? "pairing open" : "pairing closed";
}

std::string ReceiverEventLines::listeningLine(std::uint16_t port) {
    return "listening " + std::to_string(port);
}

std::string ReceiverEventLines::pointerStateLine(const std::string& state) {
    return "pointer " + state;
}

// An empty state gives no line. The prefix is added only when absent, so "on" and "advertising on"
// both give "advertising on".
std::optional<std::string> ReceiverEventLines::advertisingLine(const std::string& state) {
    if (state.empty()) {
        return std::nullopt;
    }
    return state.starts_with("advertising ") ? state : "advertising " + state;
}

// Gives a line for refusals, timeouts and broken limits, and nothing for the reasons in the last
// group, which verboseEndLine still names.
std::optional<std::string> ReceiverEventLines::sessionEndLine(SessionEndReason reason) {
    switch (reason) {
        case SessionEndReason::pairingRefused:
            return "pairing attempt refused (wrong PIN or window closed)";
        case SessionEndReason::resumeRefused:
            return "resume refused (unknown or revoked device)";
        case SessionEndReason::handshakeTimeout:
            return "session closed handshake timeout";
        case SessionEndReason::authenticationTimeout:
            return "session closed authentication timeout";
        // These use the shared reason names, so renaming one changes this line and the verbose one
        // alike.
        case SessionEndReason::watchdog:
        case SessionEndReason::rate:
        case SessionEndReason::bytes:
        case SessionEndReason::malformed:
            return "session closed " + std::string(sessionEndReasonName(reason));
        case SessionEndReason::peerClosed:
        case SessionEndReason::closedByReceiver:
        case SessionEndReason::connectionFailed:
        case SessionEndReason::handshakeFailed:
            break;
    }
    return std::nullopt;
}

std::string ReceiverEventLines::verboseAuthenticatedLine(const std::string& peer,
                                                         double handshakeSeconds) {
    // Rounds to the nearest millisecond, halves away from zero: 0.0625 s is 62.5 ms and prints as
    // 63, while 0.0004 s prints as 0.
    const auto milliseconds = std::lround(handshakeSeconds * 1000.0);
    return "connection " + peer + " authenticated, handshake " + std::to_string(milliseconds) +
           " ms";
}

std::string ReceiverEventLines::verboseEndLine(SessionEndReason reason, const std::string& peer) {
    return "connection " + peer + " ended " + std::string(sessionEndReasonName(reason));
}

std::string ReceiverEventLines::inputGoesNowhereLine(const std::string& pointerState) {
    return "input counted but not posted: pointer " + pointerState;
}

namespace {

/// What a damaged item's line says: which item, and what the receiver does about it with and
/// without a copy of its bytes.
struct DamagedItemWords {
    // The pieces carry their own punctuation because damagedItemLine joins them without adding any
    // between heading and problem or before the ending. They point to string literals, so nothing
    // here is owned.
    const char* heading;
    const char* withCopy;
    const char* withoutCopy;
};

DamagedItemWords damagedItemWords(DamagedItemReport::Item item) {
    constexpr const char* nothingWritten =
        "; no copy could be kept, so nothing is written over "
        "the item";
    switch (item) {
        case DamagedItemReport::Item::trustedDevices:
            return {"the trusted devices could not be read: ",
                    ", and the records that could be read are used", nothingWritten};
        case DamagedItemReport::Item::revokedTokens:
            return {"the revoked tokens could not be read: ",
                    ", and the entries that could be read are used", nothingWritten};
        case DamagedItemReport::Item::receiverIdentity:
            // The identity's words follow the switch, so the function returns a value on every
            // path. Its endings differ because a new identity is used either way.
            break;
    }
    return {"the receiver identity could not be read: ", ", and a new identity replaces it",
            "; no copy could be kept, so a new identity is used for now and the item stays as "
            "it is"};
}

}  // namespace

// With trustedDevices, the problem "bad data" and the copy "old", the line reads: the trusted
// devices could not be read: bad data; the item is kept as "old", and the records that could be
// read are used.
std::string ReceiverEventLines::damagedItemLine(const DamagedItemReport& report) {
    const DamagedItemWords words = damagedItemWords(report.item);
    std::string line = words.heading + report.problem;
    // An empty copyAccount means no copy was kept, and the line must then say what happens to the
    // item itself.
    if (!report.copyAccount) {
        return line + words.withoutCopy;
    }
    return line + "; the item is kept as \"" + *report.copyAccount + "\"" + words.withCopy;
}

std::string ReceiverEventLines::pairingNotStoredLine(const std::string& problem) {
    return "pairing failed: the device could not be stored (" + problem + ")";
}

}  // namespace nimbletrace
