// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include "app/ReceiverOptions.hpp"

namespace nimbletrace {

/// The receiver with its window: the service on the platform's backends, shown and driven
/// by the QML views until the window closes or SIGINT or SIGTERM arrives.
class WindowApplication {
  public:
    /// The process's exit status.
    static int run(int argc, char** argv, const ReceiverOptions& options);
};

}  // namespace nimbletrace
