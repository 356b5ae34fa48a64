// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/service/ReceiverStatus.hpp"

namespace nimbletrace {

/// Each status kind with its one name and its one headline, for every view of the status:
/// the bus property "Status", the event lines ("status waiting"), the command line's reading
/// of the bus and the window. The name is a wire name: running receivers, windows and scripts
/// of other versions compare it, so it never changes.
class ReceiverStatusTable {
  public:
    struct Row {
        ReceiverStatus::Kind kind;
        std::string_view name;
        std::string_view headline;
    };

    /// "connected", "failed", "stopped" or "waiting".
    static std::string_view name(ReceiverStatus::Kind kind);
    /// The kind of a name; nothing for a name this version does not know.
    static std::optional<ReceiverStatus::Kind> kindNamed(std::string_view name);
    /// What the receiver is doing, in the words every view leads with, when a PIN is set and
    /// the pairing window is closed.
    static std::string_view headline(ReceiverStatus::Kind kind);
    /// The event line: "status waiting", "status connected <deviceID> <name>",
    /// "status failed <message>", "status stopped".
    static std::string eventLine(const ReceiverStatus& status);

  private:
    static const Row& row(ReceiverStatus::Kind kind);
};

}  // namespace nimbletrace
