// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

namespace nimbletrace {

/// The window lives in a program of its own, so the headless receiver and the command-line
/// verbs never map Qt's GUI, QML and Quick libraries. This hands the process over to it with
/// the same arguments; the process, its ID and its standard streams stay the same.
class WindowHandover {
  public:
    /// Said, after the program's name, by a window start without any display.
    static constexpr const char* noDisplayMessage =
        "the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set. Run the "
        "receiver with 'nimbletrace-receiver serve', and control it with status, pair open "
        "and the other commands (see 'nimbletrace-receiver help').";

    /// The window program checks the display itself, and says noDisplayMessage without one.
    /// Returns only when the window program could not be started, with the exit status to
    /// use; the reason is on standard error.
    static int run(char** argv);
};

}  // namespace nimbletrace
