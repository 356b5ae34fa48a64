// nimbletrace-controller: the reference controller, a command-line client of the receiver's
// wire protocol. See controllerUsage for what it does.

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "ControllerClient.hpp"
#include "ControllerOptions.hpp"
#include "core/common/Uuid.hpp"
#include "core/protocol/NativeTLSConfiguration.hpp"

namespace {

using nimbletrace::NativeTLSConfiguration;
using nimbletrace::controller::ControllerClient;
using nimbletrace::controller::ControllerOptions;

constexpr int usageError = 2;
constexpr const char* pinVariable = "NIMBLETRACE_PIN";
constexpr const char* tokenVariable = "NIMBLETRACE_TOKEN";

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
    // Input that ends without a newline still counts: "1234" at end of input gives "1234", while
    // no input at all gives nothing.
    return line.empty() ? std::nullopt : std::optional<std::string>(line);
}

// A file that cannot be opened, an empty file and a blank first line all give the same result: no
// secret.
std::optional<std::string> firstLineOfFile(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line) || line.empty()) {
        return std::nullopt;
    }
    return line;
}

std::optional<std::string> secretFor(const ControllerOptions& options) {
    if (options.secretFromStdin) {
        return readFirstInputLine();
    }
    const bool pairing = options.credential == ControllerOptions::Credential::pairing;
    if (const char* value = std::getenv(pairing ? pinVariable : tokenVariable);
        value != nullptr && *value != '\0') {
        return std::string(value);
    }
    if (!pairing && options.tokenFile) {
        return firstLineOfFile(*options.tokenFile);
    }
    return std::nullopt;
}

// Pairing and resuming send the same fields except for the kind and the key that holds the secret:
// "code" for a pairing, "token" for a resume.
std::optional<std::string> firstMessage(const ControllerOptions& options,
                                        const std::string& secret) {
    if (options.firstMessage == ControllerOptions::FirstMessage::none) {
        return std::nullopt;
    }
    const bool pair = options.firstMessage == ControllerOptions::FirstMessage::pair;
    nlohmann::json message{{"kind", pair ? "pair" : "resume"},
                           {"dx", 0},
                           {"dy", 0},
                           {"button", 0},
                           {pair ? "code" : "token", secret},
                           {"deviceID", options.deviceID},
                           {"deviceName", options.deviceName}};
    // The indent of -1 keeps the message on one line. The replace handler swaps invalid UTF-8, say
    // in a device name, for the replacement character; the default handler would throw.
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    auto parsed = nimbletrace::controller::parseControllerOptions(arguments);
    if (parsed.helpRequested) {
        std::cout << nimbletrace::controller::controllerUsage;
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "nimbletrace-controller: " << parsed.error << "\n"
                  << "Try nimbletrace-controller --help.\n";
        return usageError;
    }
    auto options = *parsed.options;
    if (options.deviceID.empty()) {
        options.deviceID =
            nimbletrace::Uuid::random().value_or(nimbletrace::Uuid{}).uppercaseText();
    }

    const bool pairing = options.credential == ControllerOptions::Credential::pairing;
    const auto secret = secretFor(options);
    if (!secret) {
        std::cerr << "nimbletrace-controller: no " << (pairing ? "PIN" : "token") << ": set "
                  << (pairing ? pinVariable : tokenVariable)
                  << (pairing ? "" : ", give a --token-file that holds one,")
                  << " or use --secret-from-stdin\n";
        return usageError;
    }
    const auto credential = pairing ? NativeTLSConfiguration::Credential::pairingCode(*secret)
                                    : NativeTLSConfiguration::Credential::trustedToken(*secret);
    const auto identity = NativeTLSConfiguration::identity(credential);
    ControllerClient client(
        options,
        ControllerClient::Credential{std::string(identity.begin(), identity.end()),
                                     NativeTLSConfiguration::keyData(credential)},
        firstMessage(options, *secret));
    return client.run();
}
