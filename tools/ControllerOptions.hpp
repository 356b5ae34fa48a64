#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbletrace::controller {

/// What the reference controller was asked to do. Secrets never come from here: the command
/// line is readable by every user of the machine.
struct ControllerOptions {
    enum class Credential { pairing, trust };
    enum class FirstMessage { none, pair, resume };

    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    Credential credential = Credential::pairing;
    FirstMessage firstMessage = FirstMessage::none;
    std::string deviceID;
    std::string deviceName = "Reference Controller";
    std::optional<std::string> tokenFile;
    bool secretFromStdin = false;
    int lingerMilliseconds = 1000;
    int timeoutMilliseconds = 10000;
};

struct ParsedOptions {
    std::optional<ControllerOptions> options;  // nothing: see error, or help was asked for
    std::string error;
    bool helpRequested = false;
};

ParsedOptions parseControllerOptions(const std::vector<std::string_view>& arguments);

extern const char* const controllerUsage;

}  // namespace nimbletrace::controller
