#include "ControllerOptions.hpp"

#include <charconv>
#include <limits>

namespace nimbletrace::controller {
namespace {

constexpr int maximumMilliseconds = 3600 * 1000;

// Both limits are inclusive, and the whole text must be the number: "80x" and an empty text are
// refused. A value too large for the type, such as 70000 for a 16-bit port, is already an error in
// from_chars.
template <typename Number>
std::optional<Number> numberFrom(std::string_view text, Number low, Number high) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

const char* const controllerUsage =
    R"(Usage: nimbletrace-controller --port N [options]

Connects to a Nimbletrace receiver with TLS 1.2 and a pre-shared key, sends each line of
standard input as one message, and prints each line the receiver answers.

Credentials (secrets are never taken from the command line):
  --pair              use the pairing identity and the key of the PIN in $NIMBLETRACE_PIN
  --resume            use the trust identity and key of the token in $NIMBLETRACE_TOKEN,
                      or, when that is unset, of the token saved in --token-file
  --secret-from-stdin read the PIN or token from the first line of standard input instead
Messages:
  --send-pair         first send a pair message with the PIN (implies --pair)
  --send-resume       first send a resume message with the token (implies --resume)
  --device-id ID      deviceID of those messages (default: a random UUID)
  --device-name NAME  deviceName of those messages (default: "Reference Controller")
Other options:
  --host HOST         receiver address (default 127.0.0.1)
  --port N            receiver port
  --token-file PATH   where a "paired:" reply's token is saved (mode 0600); the reply is
                      then printed as "paired:" without the token. Without this option the
                      whole reply goes to standard output, and nowhere else.
  --linger-ms N       after standard input ends, wait this long for replies (default 1000)
  --timeout-ms N      limit for connecting and the handshake (default 10000)

Exit status: 0 when the receiver closed the connection or the linger time passed, 1 when
the connection or the TLS handshake failed, 2 on a usage error, 3 when the connection broke.
)";

ParsedOptions parseControllerOptions(const std::vector<std::string_view>& arguments) {
    ControllerOptions options;
    bool portGiven = false;
    bool pairWanted = false;
    bool resumeWanted = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto argument = arguments[i];
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= arguments.size()) {
                return std::nullopt;
            }
            return arguments[++i];
        };
        auto missing = [&] {
            return ParsedOptions{std::nullopt, std::string(argument) + " needs a value", false};
        };
        if (argument == "--help" || argument == "-h") {
            return ParsedOptions{std::nullopt, {}, true};
        } else if (argument == "--pair" || argument == "--send-pair") {
            pairWanted = true;
            if (argument == "--send-pair") {
                options.firstMessage = ControllerOptions::FirstMessage::pair;
            }
        } else if (argument == "--resume" || argument == "--send-resume") {
            resumeWanted = true;
            if (argument == "--send-resume") {
                options.firstMessage = ControllerOptions::FirstMessage::resume;
            }
        } else if (argument == "--secret-from-stdin") {
            options.secretFromStdin = true;
        } else if (argument == "--host") {
            auto host = value();
            if (!host) {
                return missing();
            }
            options.host = *host;
        } else if (argument == "--port") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto port =
                numberFrom<std::uint16_t>(*text, 1, std::numeric_limits<std::uint16_t>::max());
            if (!port) {
                return ParsedOptions{std::nullopt, "--port wants a number from 1 to 65535", false};
            }
            options.port = *port;
            portGiven = true;
        } else if (argument == "--device-id" || argument == "--device-name" ||
                   argument == "--token-file") {
            auto text = value();
            if (!text) {
                return missing();
            }
            if (argument == "--device-id") {
                options.deviceID = *text;
            } else if (argument == "--device-name") {
                options.deviceName = *text;
            } else {
                options.tokenFile = std::string(*text);
            }
        } else if (argument == "--linger-ms" || argument == "--timeout-ms") {
            auto text = value();
            if (!text) {
                return missing();
            }
            auto milliseconds = numberFrom<int>(*text, 0, maximumMilliseconds);
            if (!milliseconds) {
                return ParsedOptions{std::nullopt,
                                     std::string(argument) + " wants milliseconds, at most " +
                                         std::to_string(maximumMilliseconds),
                                     false};
            }
            (argument == "--linger-ms" ? options.lingerMilliseconds : options.timeoutMilliseconds) =
                *milliseconds;
        } else {
            return ParsedOptions{std::nullopt, "unknown option " + std::string(argument), false};
        }
    }
    if (!portGiven) {
        return ParsedOptions{std::nullopt, "--port is required", false};
    }
    if (pairWanted == resumeWanted) {
        return ParsedOptions{std::nullopt,
                             "choose one of --pair/--send-pair or --resume/--send-resume", false};
    }
    options.credential =
        pairWanted ? ControllerOptions::Credential::pairing : ControllerOptions::Credential::trust;
    return ParsedOptions{options, {}, false};
}

}  // namespace nimbletrace::controller
