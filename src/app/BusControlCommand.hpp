// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "app/ReceiverOptions.hpp"
#include "app/SetPINCommand.hpp"

namespace nimbletrace {

/// The commands that control the running receiver (status, devices, pair open, pair close,
/// forget, forget-all, scrolling, watch, request-pointer-permission, quit): each asks it over
/// the session bus and prints one plain line per answer. ExitStatus::success, or failure on a
/// refusal, when no receiver runs or no session bus can be reached. Needs a QCoreApplication.
class BusControlCommand {
  public:
    static constexpr const char* notRunningMessage = "Nimbletrace Receiver is not running.";
    static constexpr const char* keyringLockedMessage = SetPINCommand::keyringLockedMessage;
    /// Said when the pairing window cannot open for want of a PIN, by the verb and by a
    /// service start that opens it.
    static constexpr const char* noPINMessage =
        "No valid Connection PIN is stored. Set one with set-pin first.";
    static constexpr const char* forgetAllQuestion = "Forget all paired devices? [y/N] ";
    /// What `status` says while no valid PIN is stored, so nothing can pair.
    static constexpr const char* noPINLine =
        "connection-pin missing (pairing needs one: nimbletrace-receiver set-pin)";
    /// The last line of `watch` when the receiver leaves the bus; watch then exits 1.
    static constexpr const char* receiverGoneLine = "receiver gone";

    /// What a verb says when there is no bus to ask on, as against a bus without a receiver.
    static std::string noSessionBusMessage(const std::string& problem);

    static int run(const ReceiverOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& errors);
};

}  // namespace nimbletrace
