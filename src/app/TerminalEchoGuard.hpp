// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

namespace nimbletrace {

/// Turns a terminal's echo off for as long as it lives, so a typed PIN is never shown, and
/// restores the terminal's settings on every way out: its destructor, and the signals that
/// end or stop the process (SIGINT from Ctrl-C, SIGTERM, SIGHUP, SIGQUIT), after which the
/// signal takes its usual course. An ending signal first ends the prompt's line on standard
/// error, where the prompts are written. Ctrl-Z shows the echo while the process is stopped
/// and hides it again before the process reads on. One guard at a time per process.
class TerminalEchoGuard {
  public:
    explicit TerminalEchoGuard(int terminal);
    ~TerminalEchoGuard();
    TerminalEchoGuard(const TerminalEchoGuard&) = delete;
    TerminalEchoGuard& operator=(const TerminalEchoGuard&) = delete;

    /// False when the terminal's settings could not be changed: echo may still be on.
    bool isActive() const { return active_; }

  private:
    bool active_ = false;
};

}  // namespace nimbletrace
