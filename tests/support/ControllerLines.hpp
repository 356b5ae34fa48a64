// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <string>

#include "core/protocol/InputMessage.hpp"

namespace nimbletrace::testing {

// The lines a controller sends, line feed included, written out by hand rather than by the
// encoder under test. Optional fields are left out when empty.

std::string pairLine(const std::string& code, const std::string& deviceID = {},
                     const std::string& deviceName = {});
std::string resumeLine(const std::string& token, const std::string& deviceID = {});
std::string inputLine(const std::string& kind, double dx = 0, double dy = 0, int button = 0);

/// The message a line of that kind and those numbers decodes to.
InputMessage message(InputMessage::Kind kind, double dx = 0.0, double dy = 0.0,
                     std::int64_t button = 0);

}  // namespace nimbletrace::testing
