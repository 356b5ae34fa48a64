// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// nimbletrace-controller: the reference controller, a command-line client of the receiver's
// wire protocol. See controllerUsage for what it does.

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "ControllerClient.hpp"
#include "ControllerOptions.hpp"
#include "ControllerTokenStore.hpp"
#include "ReceiverBrowser.hpp"
#include "core/common/Uuid.hpp"
#include "core/protocol/NativeTLSConfiguration.hpp"

namespace {

using nimbletrace::NativeTLSConfiguration;
using nimbletrace::controller::ControllerClient;
using nimbletrace::controller::ControllerOptions;
using nimbletrace::controller::ControllerTokenStore;
using nimbletrace::controller::ReceiverBrowser;

// Turns the command line into either a list of receivers or one connection, whose result becomes
// the exit status. For a connection, the target comes first, because the kept token and device are
// looked up by its receiver ID. Next the device ID and name are settled in the options, and a
// secret is chosen. From these come the TLS credential, the optional first message and the sink
// for a newly issued token, all handed to ControllerClient. The device must be settled before
// firstMessage and tokenSinkFor run, since both copy it from the options.
constexpr int connectionFailed = 1;
constexpr int usageError = 2;
constexpr const char* pinVariable = "NIMBLETRACE_PIN";
constexpr const char* tokenVariable = "NIMBLETRACE_TOKEN";

/// The receiver a connection goes to: its address and, when DNS-SD named it, its ID.
struct Target {
    std::string host;
    std::uint16_t port = 0;
    // Empty when the user gave a host and port. The store is then not consulted for a token.
    std::string receiverID;
};

void complain(const std::string& text) {
    std::cerr << "nimbletrace-controller: " << text << "\n";
}

// Reads one line byte by byte, so nothing after it is taken from the messages that follow.
std::optional<std::string> readFirstInputLine() {
    std::string line;
    char c = 0;
    while (read(STDIN_FILENO, &c, 1) == 1) {
        if (c == '\n') {
            return line;
        }
        line += c;
    }
    // Input that ends without a line feed still counts as a line, so a secret piped in without one
    // works.
    return line.empty() ? std::nullopt : std::optional<std::string>(line);
}

std::optional<std::string> firstLineOfFile(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    // A missing file, an empty file and an empty first line all come out as no secret.
    if (!std::getline(file, line) || line.empty()) {
        return std::nullopt;
    }
    return line;
}

std::optional<std::string> environmentSecret(const char* variable) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty is treated as unset, so the search for a secret can go on.
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// The first source that applies decides: standard input, then for pairing the PIN variable only,
// and for trust the token variable, the token file and the store. A token file that yields nothing
// ends the search too, so a kept token never silently stands in for the file the user named.
// presentKeptDevice repeats these conditions, so change both together.
std::optional<std::string> secretFor(const ControllerOptions& options, const Target& target,
                                     const std::optional<ControllerTokenStore>& store) {
    if (options.secretFromStdin) {
        return readFirstInputLine();
    }
    if (options.credential == ControllerOptions::Credential::pairing) {
        return environmentSecret(pinVariable);
    }
    if (auto token = environmentSecret(tokenVariable)) {
        return token;
    }
    if (options.tokenFile) {
        return firstLineOfFile(*options.tokenFile);
    }
    if (store && !target.receiverID.empty()) {
        return store->token(target.receiverID);
    }
    return std::nullopt;
}

std::string missingSecretText(const ControllerOptions& options, const Target& target) {
    if (options.credential == ControllerOptions::Credential::pairing) {
        return std::string("no PIN: set ") + pinVariable + " or use --secret-from-stdin";
    }
    // Pairing is suggested only where the store was the last source tried. With a token file, or
    // without a receiver ID, the general text below fits better.
    if (!target.receiverID.empty() && !options.tokenFile) {
        return "no token is kept for receiver " + target.receiverID +
               ": pair with it first (nimbletrace-controller pair --receiver " + target.receiverID +
               ")";
    }
    return std::string("no token: set ") + tokenVariable +
           ", give a --token-file that holds one, or use --secret-from-stdin";
}

std::optional<std::string> firstMessage(const ControllerOptions& options,
                                        const std::string& secret) {
    if (options.firstMessage == ControllerOptions::FirstMessage::none) {
        return std::nullopt;
    }
    // This choice sets both the kind and the field that carries the secret: "code" for pair,
    // "token" for resume.
    const bool pair = options.firstMessage == ControllerOptions::FirstMessage::pair;
    nlohmann::json message{{"kind", pair ? "pair" : "resume"},
                           {"dx", 0},
                           {"dy", 0},
                           {"button", 0},
                           {pair ? "code" : "token", secret},
                           {"deviceID", options.deviceID},
                           {"deviceName", options.deviceName}};
    // The indent of -1 keeps the message on one line. With the replace handler, a device name that
    // is not valid UTF-8 gets replacement characters, where the default handler would throw.
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<ControllerClient::TokenSink> tokenSinkFor(
    const ControllerOptions& options, const Target& target,
    const std::optional<ControllerTokenStore>& store) {
    // A token file takes precedence over the store, even for the pair command.
    if (options.tokenFile) {
        // The path is captured by value because the sink is called after this function has
        // returned. The second member tells where the token goes.
        return ControllerClient::TokenSink{[path = *options.tokenFile](std::string_view token) {
                                               return ControllerTokenStore::writeTokenFile(path,
                                                                                           token);
                                           },
                                           *options.tokenFile};
    }
    if (options.command == ControllerOptions::Command::pair && store) {
        return ControllerClient::TokenSink{
            [store = *store, id = target.receiverID, deviceID = options.deviceID,
             deviceName = options.deviceName](std::string_view token) {
                return store.save(id, {std::string(token), deviceID, deviceName});
            },
            store->folder().string()};
    }
    return std::nullopt;
}

int runBrowse(const ControllerOptions& options) {
    const auto result =
        ReceiverBrowser::browse(std::chrono::milliseconds(options.timeoutMilliseconds));
    // On an error nothing is listed, even if some receivers were found before it.
    if (!result.errorText.empty()) {
        complain(result.errorText);
        return connectionFailed;
    }
    for (const auto& receiver : result.receivers) {
        // Four columns separated by tabs: name, address, port and ID. The browser has already
        // turned tabs and line feeds in names and IDs into spaces, so a script can split on them.
        std::cout << receiver.instanceName << '\t' << receiver.host << '\t' << receiver.port << '\t'
                  << receiver.receiverID << '\n';
    }
    std::cout.flush();
    return 0;
}

std::optional<Target> targetFor(const ControllerOptions& options) {
    if (!options.receiver) {
        // A given address needs no search, and leaves the receiver ID empty.
        return Target{options.host, options.port, {}};
    }
    auto found = ReceiverBrowser::find(*options.receiver,
                                       std::chrono::milliseconds(options.timeoutMilliseconds));
    if (!found.receiver) {
        complain(found.errorText);
        return std::nullopt;
    }
    // Checked before connecting, because the store refuses to save under anything but a UUID text
    // and the newly issued token would have nowhere to go.
    if (options.command == ControllerOptions::Command::pair &&
        !ControllerTokenStore::isReceiverID(found.receiver->receiverID)) {
        complain("the receiver advertises no usable receiver ID to keep its token under");
        return std::nullopt;
    }
    return Target{found.receiver->host, found.receiver->port, found.receiver->receiverID};
}

/// A resume with the kept token presents the device it paired as, unless told otherwise; any
/// other connection without a device ID gets a new random one.
void presentKeptDevice(ControllerOptions& options, const Target& target,
                       const std::optional<ControllerTokenStore>& store) {
    // True only when secretFor will reach the store. A token from standard input, the environment
    // or a file may have been issued to another device, so the kept device is not presented with
    // it.
    const bool usesKeptToken = options.credential == ControllerOptions::Credential::trust &&
                               !options.secretFromStdin && !environmentSecret(tokenVariable) &&
                               !options.tokenFile && store && !target.receiverID.empty();
    if (usesKeptToken) {
        if (const auto kept = store->pairing(target.receiverID)) {
            // A device ID from the options wins. The kept one may itself be empty, in which case
            // the step below still supplies one.
            if (options.deviceID.empty()) {
                options.deviceID = kept->deviceID;
            }
            // The flag is needed because deviceName alone does not show whether the user chose it.
            // An empty kept name must not replace the present one.
            if (!options.deviceNameGiven && !kept->deviceName.empty()) {
                options.deviceName = kept->deviceName;
            }
        }
    }
    if (options.deviceID.empty()) {
        options.deviceID =
            nimbletrace::Uuid::random().value_or(nimbletrace::Uuid{}).uppercaseText();
    }
}

// Takes the options by value, since the found address and the device details are written into them
// before the client gets them.
int runConnection(ControllerOptions options) {
    const auto target = targetFor(options);
    if (!target) {
        return connectionFailed;
    }
    options.host = target->host;
    options.port = target->port;
    const auto store = ControllerTokenStore::standard();
    presentKeptDevice(options, *target, store);
    const auto secret = secretFor(options, *target, store);
    if (!secret) {
        complain(missingSecretText(options, *target));
        // A missing secret counts as a usage error, status 2, while a receiver that was not found
        // gives status 1.
        return usageError;
    }
    const bool pairing = options.credential == ControllerOptions::Credential::pairing;
    // The same secret serves twice: here it yields the TLS identity and key, and below it goes
    // into the first message, if there is one.
    const auto credential = pairing ? NativeTLSConfiguration::Credential::pairingCode(*secret)
                                    : NativeTLSConfiguration::Credential::trustedToken(*secret);
    const auto identity = NativeTLSConfiguration::identity(credential);
    ControllerClient::Credential clientCredential{std::string(identity.begin(), identity.end()),
                                                  NativeTLSConfiguration::keyData(credential)};
    ControllerClient client(options, std::move(clientCredential), firstMessage(options, *secret),
                            tokenSinkFor(options, *target, store));
    return client.run();
}

}  // namespace

int main(int argc, char** argv) {
    // The views point into argv, which lasts as long as the program, so nothing is copied. The
    // program's own name is skipped.
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    auto parsed = nimbletrace::controller::parseControllerOptions(arguments);
    // Help and version are answered before the options are examined, so they work without a
    // complete command.
    if (parsed.helpRequested) {
        std::cout << nimbletrace::controller::controllerUsage;
        return 0;
    }
    if (parsed.versionRequested) {
        std::cout << nimbletrace::controller::controllerVersionLine() << '\n';
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "nimbletrace-controller: " << parsed.error << "\n"
                  << "Try 'nimbletrace-controller --help'.\n";
        return usageError;
    }
    auto options = *parsed.options;
    if (options.command == ControllerOptions::Command::browse) {
        return runBrowse(options);
    }
    return runConnection(std::move(options));
}
