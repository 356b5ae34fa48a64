// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/TerminationSignalWatcher.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iostream>

namespace nimbletrace {
namespace {

// Moves termination signals out of the signal handler and into the Qt event loop. The handler
// writes one byte per signal, marking who sent it; the notifier sees the pipe become readable, and
// drain() decides whether to call back. The pipe is global because a plain handler has no object
// to reach it through, so watchers cannot overlap.
int signalPipe[2] = {-1, -1};

constexpr char fromOutside = 1;
constexpr char raisedHere = 2;

void writeSignalByte(int, siginfo_t* info, void*) {
    const int savedErrno = errno;
    // A code of 0 or less marks a signal sent by a process, for example with kill(); si_pid names
    // the sender only for such signals.
    const bool ownSignal = info != nullptr && info->si_code <= 0 && info->si_pid == ::getpid();
    const char byte = ownSignal ? raisedHere : fromOutside;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

bool installHandler(int signalNumber) {
    struct sigaction action {};
    action.sa_sigaction = writeSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

}  // namespace

TerminationSignalWatcher::TerminationSignalWatcher(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
    // Non-blocking, so the handler cannot hang on a full pipe and drain()'s loop ends once the
    // pipe is empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    if (!installHandler(SIGINT) || !installHandler(SIGTERM)) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
}

// The default actions come back first, so that no handler writes to a closed descriptor; the
// notifier goes before the descriptor it watches.
TerminationSignalWatcher::~TerminationSignalWatcher() {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    notifier_.reset();
    for (int& fd : signalPipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void TerminationSignalWatcher::drain() {
    std::array<char, 64> buffer{};
    bool quitAsked = false;
    bool ownSignal = false;
    for (ssize_t count = 0; (count = ::read(signalPipe[0], buffer.data(), buffer.size())) > 0;) {
        for (ssize_t i = 0; i < count; ++i) {
            quitAsked = quitAsked || buffer[static_cast<std::size_t>(i)] == fromOutside;
            ownSignal = ownSignal || buffer[static_cast<std::size_t>(i)] == raisedHere;
        }
    }
    if (ownSignal && !quitAsked) {
        std::cerr << "Nimbletrace Receiver ignored a termination signal it raised itself (a "
                     "library whose bus connection closed): it keeps serving."
                  << std::endl;
    }
    // One outside byte is enough: bytes 2, 1, 2 in one drain give a single call.
    if (quitAsked && onSignal_) {
        onSignal_();
    }
}

}  // namespace nimbletrace
