// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include "app/ReceiverOptions.hpp"

namespace nimbletrace {

/// `serve` (`--headless`): the background receiver, one per user. It claims the bus name
/// before it touches a store or the network, serves the bus interface and the status icon,
/// prints the event lines, and runs until a quit over the bus, from the icon, or SIGINT or
/// SIGTERM, each of which releases every held button and closes the sessions first.
class HeadlessReceiver {
  public:
    /// The process's exit status.
    static int run(int argc, char** argv, const ReceiverOptions& options);
};

}  // namespace nimbletrace
