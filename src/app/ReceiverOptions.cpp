#include "app/ReceiverOptions.hpp"

#include <charconv>
#include <limits>

namespace nimbletrace {
namespace {

using Parsed = ReceiverOptions::Parsed;

Parsed failure(std::string message) {
    return {std::nullopt, std::move(message)};
}

std::optional<std::uint16_t> parsePort(std::string_view text) {
    unsigned value = 0;
    const auto* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || rest != end ||
        value > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<PointerBackendChoice> parsePointer(std::string_view text) {
    if (text == "auto") {
        return PointerBackendChoice::automatic;
    }
    if (text == "x11") {
        return PointerBackendChoice::x11;
    }
    if (text == "none") {
        return PointerBackendChoice::none;
    }
    return std::nullopt;
}

/// Splits "--name=value" so both "--port 4000" and "--port=4000" work.
std::pair<std::string_view, std::optional<std::string_view>> splitInlineValue(
    std::string_view argument) {
    const auto equals = argument.find('=');
    if (!argument.starts_with("--") || equals == std::string_view::npos) {
        return {argument, std::nullopt};
    }
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

}  // namespace

Parsed ReceiverOptions::parse(const std::vector<std::string_view>& arguments) {
    ReceiverOptions options;
    bool headless = false;
    bool setPIN = false;
    bool portGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto [name, inlineValue] = splitInlineValue(arguments[i]);
        const auto takeValue = [&]() -> std::optional<std::string_view> {
            if (inlineValue) {
                return inlineValue;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            return std::nullopt;
        };
        if (name == "--help" || name == "-h") {
            options.mode = Mode::help;
            return {options, {}};
        }
        if (name == "--headless" && !inlineValue) {
            headless = true;
        } else if (name == "--set-pin" && !inlineValue) {
            setPIN = true;
        } else if (name == "--open-pairing" && !inlineValue) {
            options.openPairing = true;
        } else if (name == "--port") {
            const auto value = takeValue();
            const auto port = value ? parsePort(*value) : std::nullopt;
            if (!port) {
                return failure("--port needs a port number from 0 to 65535.");
            }
            options.port = *port;
            portGiven = true;
        } else if (name == "--secret-store") {
            const auto value = takeValue();
            const auto kind = value ? parseSecretStoreKind(*value) : std::nullopt;
            if (!kind) {
                return failure("--secret-store needs one of: auto, secret-service, file.");
            }
            options.secretStore = *kind;
        } else if (name == "--pointer") {
            const auto value = takeValue();
            const auto pointer = value ? parsePointer(*value) : std::nullopt;
            if (!pointer) {
                return failure("--pointer needs one of: auto, x11, none.");
            }
            options.pointer = *pointer;
        } else {
            return failure("Unknown option: " + std::string(arguments[i]));
        }
    }
    if (headless && setPIN) {
        return failure("--headless and --set-pin cannot be used together.");
    }
    if (setPIN && (options.openPairing || portGiven)) {
        return failure("--set-pin only takes --secret-store.");
    }
    options.mode = setPIN ? Mode::setPIN : (headless ? Mode::headless : Mode::window);
    return {options, {}};
}

const char* ReceiverOptions::usage() {
    return R"(Usage:
  nimbletrace-receiver [--headless] [--open-pairing] [--port N]
                       [--secret-store auto|secret-service|file] [--pointer auto|x11|none]
  nimbletrace-receiver --set-pin [--secret-store auto|secret-service|file]
  nimbletrace-receiver --help

Lets an iPhone or iPad act as a trackpad for this computer.

Options:
  --headless        Run without a window until SIGINT or SIGTERM. Standard output gets one
                    line per event: "listening <port>", "status waiting",
                    "status connected <deviceID> <name>", "status failed <message>",
                    "pairing open", "pairing closed".
  --open-pairing    Open the 120-second pairing window once the receiver has started.
                    Fails when no valid Connection PIN is stored.
  --port N          Listen on TCP port N (default 0: the system chooses).
  --secret-store S  Where secrets are kept: auto (Secret Service when reachable, else
                    file), secret-service, or file ($XDG_DATA_HOME/io.nimbletrace.receiver/).
  --pointer P       How pointer events are posted: auto (X11 when DISPLAY is set and the
                    server offers XTEST), x11, or none (input is counted, not posted).
  --set-pin         Read one line from standard input and save it as the Connection PIN:
                    8-12 digits, not repeated or sequential. The PIN is never echoed.
  --help            Show this text.
)";
}

}  // namespace nimbletrace
