// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include "app/ReceiverOptions.hpp"

namespace nimbletrace {

/// The window: a view of the background receiver, its client over the session bus. It starts
/// the receiver when none runs, raises the window already open when there is one, and ends
/// with its window (or SIGINT, SIGTERM, or the receiver quitting), leaving the receiver
/// running.
class WindowStartup {
  public:
    /// The process's exit status.
    static int run(int argc, char** argv, const ReceiverOptions& options);
};

}  // namespace nimbletrace
