// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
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
    /// connect: one connection that sends what standard input says (the first form of
    /// --help); the others are the commands of the same names.
    enum class Command { connect, browse, pair, resume };
    enum class Credential { pairing, trust };
    enum class FirstMessage { none, pair, resume };

    Command command = Command::connect;
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    std::optional<std::string> receiver;  // an ID or instance name to find by DNS-SD
    Credential credential = Credential::pairing;
    FirstMessage firstMessage = FirstMessage::none;
    std::string deviceID;
    std::string deviceName = "Reference Controller";
    bool deviceNameGiven = false;  // else resume takes the name kept from the pairing
    std::optional<std::string> tokenFile;
    bool secretFromStdin = false;
    int lingerMilliseconds = 1000;
    int timeoutMilliseconds = 10000;
    int heartbeatMilliseconds = 3000;
};

struct ParsedOptions {
    std::optional<ControllerOptions> options;  // nothing: see error, or help was asked for
    std::string error;
    bool helpRequested = false;
    bool versionRequested = false;
};

ParsedOptions parseControllerOptions(const std::vector<std::string_view>& arguments);

extern const char* const controllerUsage;

/// "nimbletrace-controller 0.1.0": the program's name and the project's version.
std::string controllerVersionLine();

}  // namespace nimbletrace::controller
