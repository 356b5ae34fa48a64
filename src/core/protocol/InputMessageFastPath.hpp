// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string_view>

#include "core/protocol/InputMessage.hpp"

namespace nimbletrace {

/// The shape almost every line of a session has: one flat object with exactly the keys
/// "kind", "dx", "dy" and "button" (in any order, each once), a kind written without escapes,
/// and plain JSON numbers, such as {"kind":"move","dx":1.5,"dy":-2,"button":0}. Such a line is
/// read with one scan and no allocation.
///
/// decode() returns a message only for a line of that shape, and then the very message that
/// InputMessage's full decoder makes of it (the differential fuzz target holds this). Anything
/// else, including shapes it merely does not know, comes back as nothing and goes to the full
/// decoder, which alone decides what it is.
class InputMessageFastPath {
  public:
    static std::optional<InputMessage> decode(std::string_view line);
};

}  // namespace nimbletrace
