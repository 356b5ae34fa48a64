// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/SetPINCommand.hpp"

#include <unistd.h>

#include <string>

#include "ReceiverBusNames.hpp"
#include "adapters/dbus/ReceiverBusClient.hpp"
#include "adapters/dbus/SessionBus.hpp"
#include "adapters/preferences/QtPreferences.hpp"
#include "app/ExitStatus.hpp"
#include "app/RecordingSecretItemAccess.hpp"
#include "app/TerminalEchoGuard.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"
#include "core/trust/ConnectionPINStore.hpp"

namespace nimbletrace {
namespace {

/// The running receiver, when there is one.
std::optional<ReceiverBusClient> runningReceiver() {
    // Having no session bus is not an error here. The problem text is dropped, and the caller sees
    // the same empty result as when the bus has no receiver on it.
    QString problem;
    auto connection = SessionBus::connect(problem);
    if (!connection) {
        return std::nullopt;
    }
    ReceiverBusClient client(*connection);
    if (!client.isReceiverRunning()) {
        return std::nullopt;
    }
    return client;
}

int saveThroughReceiver(const ReceiverBusClient& receiver, const std::string& pin,
                        std::ostream& errors) {
    // Blocks until the receiver answers or the call fails, so no event loop has to run.
    auto reply = receiver.proxy().SaveConnectionPIN(QString::fromStdString(pin));
    reply.waitForFinished();
    if (reply.isError()) {
        // The bus's message never holds the PIN: the receiver does not repeat arguments.
        errors << "Nimbletrace Receiver did not answer: " << reply.error().message().toStdString()
               << std::endl;
        // There is no falling back to the store: a receiver that quits between being found and
        // this call makes the command fail.
        return ExitStatus::failure;
    }
    if (!reply.value()) {
        // The receiver answered but did not save. This second call only picks the message; the
        // result is a failure either way.
        auto values = receiver.readProperties();
        values.waitForFinished();
        // Locked is claimed only when the receiver says outright that its secrets are unreadable.
        // A failed read, or a reply without that property, gives the general message.
        const bool locked =
            values.isValid() &&
            !values.value().value(ReceiverBusNames::Property::SecretsReadable, true).toBool();
        errors << (locked ? SetPINCommand::keyringLockedMessage : SetPINCommand::saveFailureMessage)
               << std::endl;
        return ExitStatus::failure;
    }
    return ExitStatus::success;
}

}  // namespace

// Takes off one trailing carriage return, so "abc\r\n" from a file with Windows line ends gives
// "abc". An empty line and the end of input both give an empty string.
std::string SetPINCommand::readLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

std::optional<std::string> SetPINCommand::readPINFromTerminal(std::istream& in,
                                                              std::ostream& errors) {
    // Lives until the function returns, so it covers both entries. It acts on standard input's
    // descriptor, so `in` has to read from that same terminal.
    const TerminalEchoGuard echoOff(STDIN_FILENO);
    if (!echoOff.isActive()) {
        errors << "The terminal's echo cannot be turned off, so the PIN would show. Pipe it in "
                  "instead."
               << std::endl;
        return std::nullopt;
    }
    // With echo off the typed line feed does not show either: each prompt ends its own line.
    errors << newPINPrompt << std::flush;
    const auto pin = readLine(in);
    errors << '\n';
    // Judged before the confirmation: a refused PIN is not typed a second time for nothing.
    if (!ConnectionPINPolicy::isAcceptable(pin)) {
        errors << rulesMessage << std::endl;
        return std::nullopt;
    }
    // Prompts go to the error stream, which keeps them out of redirected output. They end without
    // a line feed, hence the explicit flush.
    errors << confirmPINPrompt << std::flush;
    const auto confirmation = readLine(in);
    errors << std::endl;
    if (pin != confirmation) {
        errors << mismatchMessage << std::endl;
        return std::nullopt;
    }
    return pin;
}

int SetPINCommand::run(const ReceiverOptions& options, std::istream& in, std::ostream& out,
                       std::ostream& errors) {
    // Decides two things: how the PIN is read, and whether success is announced. Piped input
    // succeeds silently.
    const bool onTerminal = ::isatty(STDIN_FILENO) == 1;
    const auto pin = onTerminal ? readPINFromTerminal(in, errors) : readLine(in);
    // Only the terminal path can give nothing, and it has already said why.
    if (!pin) {
        return ExitStatus::failure;
    }
    // For piped input this is the only check of the rules in this command; a PIN typed on a
    // terminal passes it a second time.
    if (!ConnectionPINPolicy::isAcceptable(*pin)) {
        errors << rulesMessage << std::endl;
        return ExitStatus::failure;
    }
    const int result = save(options, *pin, errors);
    if (result == ExitStatus::success && onTerminal) {
        out << savedMessage << std::endl;
    }
    return result;
}

int SetPINCommand::save(const ReceiverOptions& options, const std::string& pin,
                        std::ostream& errors) {
    // With a receiver running, the store option and the --yes answer are not used: the receiver
    // saves into its own store.
    if (const auto receiver = runningReceiver()) {
        return saveThroughReceiver(*receiver, pin, errors);
    }
    std::string errorText;
    QtPreferences preferences;
    // Must be read before the save. The backend records itself when it first stores a secret, so
    // asking afterwards would find a record and the notice below would not appear.
    const bool storeWasRecorded = preferences.stringValue(secretStorePreferenceKey).has_value();
    auto items =
        makeSecretItemAccess(options.secretStore, options.assumeYes, preferences, errorText);
    if (!items) {
        errors << errorText << std::endl;
        return ExitStatus::failure;
    }
    const int result =
        saveToStore(*items, pin, errors, items->kind() == SecretStoreKind::secretService);
    // Said when an automatic choice first lands on the file store. The next run finds that store
    // recorded and stays quiet, as does one that asked for files explicitly.
    if (result == ExitStatus::success && items->kind() == SecretStoreKind::file &&
        options.secretStore == SecretStoreKind::automatic && !storeWasRecorded) {
        errors << fileStoreNotice << std::endl;
    }
    return result;
}

int SetPINCommand::saveToStore(SecretItemAccess& items, const std::string& pin,
                               std::ostream& errors, bool inKeyring) {
    auto store = ConnectionPINStore::standard(items);
    // A PIN that cannot be read (a locked keyring) is never replaced unseen.
    if (!store.read().isReadable()) {
        // The flag changes only the wording. An unreadable file store gets the general message,
        // since there is no keyring to unlock.
        errors << (inKeyring ? keyringLockedMessage : saveFailureMessage) << std::endl;
        return ExitStatus::failure;
    }
    if (!store.save(pin)) {
        errors << saveFailureMessage << std::endl;
        return ExitStatus::failure;
    }
    return ExitStatus::success;
}

}  // namespace nimbletrace
