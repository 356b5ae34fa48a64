// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

namespace nimbletrace {

/// Identity of one live ReceiverSession: drawn from a process-wide counter, so two sessions
/// never share one, even after the first has ended.
using SessionID = std::uint64_t;

}  // namespace nimbletrace
