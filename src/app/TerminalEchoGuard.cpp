// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/TerminalEchoGuard.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace nimbletrace {
namespace {

// Written before the handlers are installed and read only by them and the guard.
int guardedTerminal = -1;
termios originalSettings{};
termios silentSettings{};

constexpr std::array endingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::array<struct sigaction, endingSignals.size()> previousEndingActions{};
struct sigaction previousStopAction {};

void install(int signalNumber, void (*handler)(int), int flags, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signalNumber, &action, previous);
}

// Async-signal-safe only: tcsetattr, write, sigaction, sigprocmask and raise.
void restoreAndEnd(int signalNumber) {
    ::tcsetattr(guardedTerminal, TCSAFLUSH, &originalSettings);
    // The prompt's line is still open (the typed line feed would have ended it): ending it
    // here keeps the shell's next prompt off it.
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, "\n", 1);
    // SA_RESETHAND put the default action back; the raised signal waits until this returns.
    ::raise(signalNumber);
}

void stopWithEcho(int) {
    const int savedErrno = errno;
    ::tcsetattr(guardedTerminal, TCSANOW, &originalSettings);
    // SA_RESETHAND put the default action back: unblocked, the raised signal stops the process
    // right here, and it goes on here when continued. In an orphaned process group the stop is
    // discarded and it goes on at once; either way the echo is hidden again before any read.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);
    ::tcsetattr(guardedTerminal, TCSANOW, &silentSettings);
    install(SIGTSTP, stopWithEcho, SA_RESETHAND | SA_RESTART, nullptr);
    errno = savedErrno;
}

}  // namespace

TerminalEchoGuard::TerminalEchoGuard(int terminal) {
    if (::tcgetattr(terminal, &originalSettings) != 0) {
        return;
    }
    guardedTerminal = terminal;
    silentSettings = originalSettings;
    silentSettings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    for (std::size_t i = 0; i < endingSignals.size(); ++i) {
        install(endingSignals[i], restoreAndEnd, SA_RESETHAND, &previousEndingActions[i]);
    }
    // SA_RESTART: a read interrupted by Ctrl-Z goes on after the process continues.
    install(SIGTSTP, stopWithEcho, SA_RESETHAND | SA_RESTART, &previousStopAction);
    active_ = ::tcsetattr(terminal, TCSAFLUSH, &silentSettings) == 0;
}

TerminalEchoGuard::~TerminalEchoGuard() {
    if (guardedTerminal < 0) {
        return;
    }
    ::tcsetattr(guardedTerminal, TCSAFLUSH, &originalSettings);
    for (std::size_t i = 0; i < endingSignals.size(); ++i) {
        ::sigaction(endingSignals[i], &previousEndingActions[i], nullptr);
    }
    ::sigaction(SIGTSTP, &previousStopAction, nullptr);
    guardedTerminal = -1;
}

}  // namespace nimbletrace
