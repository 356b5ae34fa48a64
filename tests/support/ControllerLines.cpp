// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "support/ControllerLines.hpp"

namespace nimbletrace::testing {
namespace {

// `,"name":"value"`, or nothing for an empty value. The values tests use need no escaping.
std::string optionalField(const char* name, const std::string& value) {
    return value.empty() ? std::string() : std::string(R"(,")") + name + R"(":")" + value + "\"";
}

}  // namespace

std::string pairLine(const std::string& code, const std::string& deviceID,
                     const std::string& deviceName) {
    return R"({"kind":"pair","dx":0,"dy":0,"button":0,"code":")" + code + "\"" +
           optionalField("deviceID", deviceID) + optionalField("deviceName", deviceName) + "}\n";
}

std::string resumeLine(const std::string& token, const std::string& deviceID) {
    return R"({"kind":"resume","dx":0,"dy":0,"button":0,"token":")" + token + "\"" +
           optionalField("deviceID", deviceID) + "}\n";
}

std::string inputLine(const std::string& kind, double dx, double dy, int button) {
    // std::to_string writes a double with six decimals: 1.5 becomes 1.500000, and 0.0000001
    // becomes 0.000000. Use values that survive this when comparing with message().
    return R"({"kind":")" + kind + R"(","dx":)" + std::to_string(dx) + R"(,"dy":)" +
           std::to_string(dy) + R"(,"button":)" + std::to_string(button) + "}\n";
}

InputMessage message(InputMessage::Kind kind, double dx, double dy, std::int64_t button) {
    return InputMessage{.kind = kind, .dx = dx, .dy = dy, .button = button};
}

}  // namespace nimbletrace::testing
