// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace nimbletrace::controller {

/// One line a person types, turned into the wire line it stands for:
///   move DX DY | scroll DX DY | click left|right | down left|right | up left|right | heartbeat
/// or a line that starts with '{', which goes out unchanged (raw JSON, for trying the
/// receiver's answers to odd messages). Blank lines ask for nothing.
struct ControllerCommand {
    struct WireLine {
        std::string json;
    };
    struct Nothing {};
    struct Error {
        std::string text;  // what was wrong, for a person
    };
    using Parsed = std::variant<WireLine, Nothing, Error>;

    static Parsed parse(std::string_view line);

    /// The commands, for error lines and --help.
    static const char* const summary;
};

}  // namespace nimbletrace::controller
