// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <fcntl.h>

namespace nimbletrace {

/// Asio opens and accepts sockets without close-on-exec. A child process the application
/// starts would otherwise inherit them, and an inherited listening socket keeps the port
/// accepting after the listener is cancelled.
inline void keepFromChildProcesses(int descriptor) {
    const int flags = fcntl(descriptor, F_GETFD);
    if (flags >= 0) {
        fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
    }
}

}  // namespace nimbletrace
