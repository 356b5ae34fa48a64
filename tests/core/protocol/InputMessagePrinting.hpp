// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <ostream>

#include "core/protocol/InputMessage.hpp"

namespace nimbletrace {

/// Lets GoogleTest show a message as its JSON in failure output.
inline void PrintTo(const InputMessage& message, std::ostream* stream) {
    *stream << message.encode();
}

}  // namespace nimbletrace
