// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "app/ReceiverOptions.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"
#include "ports/SecretItemAccess.hpp"

namespace nimbletrace {

/// `set-pin`: reads the new Connection PIN (on a terminal: asked twice with echo off; else
/// one line, silently) and saves it through the running receiver, so
/// the receiver's rules for a PIN changed during an open pairing window hold; with no
/// receiver running, into the secret store. Exit code 0 on success, 1 with a message on
/// standard error otherwise. The PIN is never echoed or printed.
class SetPINCommand {
  public:
    static constexpr const char* rulesMessage = ConnectionPINPolicy::rulesText;
    static constexpr const char* saveFailureMessage =
        "Nimbletrace Receiver could not save this PIN: its secret store did not take it, so the "
        "previous PIN stays in use.";
    static constexpr const char* savedMessage = "Connection PIN saved.";
    /// Said instead of "no PIN" or "could not save" while the store cannot be read.
    static constexpr const char* keyringLockedMessage =
        "The keyring is locked (or cannot be read), so Nimbletrace Receiver changed nothing. "
        "Unlock it: the receiver then reads it again by itself.";
    static constexpr const char* fileStoreNotice =
        "No keyring answered on the session bus, so the Connection PIN is kept in a private "
        "file (mode 0600) under $XDG_DATA_HOME/io.nimbletrace.receiver/.";
    static constexpr const char* mismatchMessage = "The two PIN entries do not match.";
    static constexpr const char* newPINPrompt = "New Connection PIN: ";
    static constexpr const char* confirmPINPrompt = "Confirm Connection PIN: ";

    /// Needs a QCoreApplication (it looks for the running receiver on the session bus).
    static int run(const ReceiverOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& errors);

    /// Saves `pin` into the store. Exit code as run().
    /// `inKeyring`: an unreadable store is then a locked keyring, and said so.
    static int saveToStore(SecretItemAccess& items, const std::string& pin, std::ostream& errors,
                           bool inKeyring = false);

  private:
    static std::string readLine(std::istream& in);
    static std::optional<std::string> readPINFromTerminal(std::istream& in, std::ostream& errors);
    static int save(const ReceiverOptions& options, const std::string& pin, std::ostream& errors);
};

}  // namespace nimbletrace
