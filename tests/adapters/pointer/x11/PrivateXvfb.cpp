// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "PrivateXvfb.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

// Runs an Xvfb of the test's own as a child process. A start opens a pipe, spawns the server with
// the writing end and waits for the display number to arrive on the other, which also tells that
// clients can connect. The object owns the process from then on: stop() ends and reaps it, and
// both the destructor and restart() go through stop(). The pid is the shared state, and -1 means
// there is no process to signal.
extern char** environ;

namespace nimbletrace {

namespace {

// Covers the whole wait for the display number, not each read.
constexpr std::chrono::milliseconds startTimeout{10000};

// Xvfb picks a free display number itself and writes it to this descriptor once it accepts
// clients, so tests running side by side never race for a number.
constexpr int displayNumberDescriptor = 3;

// `displayName` empty: any free display.
std::vector<std::string> xvfbArguments(PrivateXvfb::XTest xtest, const std::string& displayName) {
    std::vector<std::string> arguments{
        "Xvfb",      "-displayfd", std::to_string(displayNumberDescriptor),
        "-screen",   "0",          "640x480x24",
        "-nolisten", "tcp"};
    // The display goes right behind the program name, as in "Xvfb :5 -displayfd 3".
    if (!displayName.empty()) {
        arguments.insert(arguments.begin() + 1, displayName);
    }
    if (xtest == PrivateXvfb::XTest::disabled) {
        arguments.insert(arguments.end(), {"-extension", "XTEST"});
    }
    return arguments;
}

pid_t spawnXvfb(PrivateXvfb::XTest xtest, const std::string& displayName, int displayNumberWriter) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe is close-on-exec, but a duplicated descriptor is not, so the server inherits the
    // copy at number 3.
    posix_spawn_file_actions_adddup2(&actions, displayNumberWriter, displayNumberDescriptor);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    auto arguments = xvfbArguments(xtest, displayName);
    // These pointers lead into the strings of `arguments`, which must stay alive and unchanged
    // until the spawn; the list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failure = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failure == 0 ? pid : -1;
}

std::string readDisplayNumber(int reader) {
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    std::string number;
    while (number.empty() || number.back() != '\n') {
        // Computed anew in each round, so a number that arrives in pieces cannot stretch the wait
        // beyond the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pipe{reader, POLLIN, 0};
        if (left.count() <= 0 || poll(&pipe, 1, static_cast<int>(left.count())) <= 0) {
            return {};
        }
        std::array<char, 16> chunk{};
        const ssize_t count = read(reader, chunk.data(), chunk.size());
        // Zero is the end of the pipe: the server exited without reporting a display.
        if (count <= 0) {
            return {};
        }
        number.append(chunk.data(), static_cast<std::size_t>(count));
    }
    number.pop_back();
    return number;
}

/// Starts Xvfb and waits until it accepts clients: its pid and display number, or -1 and nothing.
std::pair<pid_t, std::string> startXvfb(PrivateXvfb::XTest xtest, const std::string& displayName) {
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        return {-1, {}};
    }
    const pid_t pid = spawnXvfb(xtest, displayName, pipeEnds[1]);
    // With this end left open here, a server that dies early would not end the pipe, and the
    // reader would sit out the full timeout.
    close(pipeEnds[1]);
    const std::string number = pid > 0 ? readDisplayNumber(pipeEnds[0]) : std::string{};
    close(pipeEnds[0]);
    return {pid, number};
}

}  // namespace

std::unique_ptr<PrivateXvfb> PrivateXvfb::start(XTest xtest) {
    const auto [pid, number] = startXvfb(xtest, {});
    if (pid <= 0) {
        return nullptr;
    }
    // Wrapped before the number is checked, so that a server that started but never reported is
    // stopped by the destructor on the way out.
    std::unique_ptr<PrivateXvfb> server(new PrivateXvfb(pid, ":" + number, xtest));
    if (number.empty()) {
        return nullptr;
    }
    return server;
}

// Asks for the display it had before, so clients can reconnect under the same name. The new pid is
// kept even when the result is false, so a server that did not report is still stopped later.
bool PrivateXvfb::restart() {
    stop();
    const auto [pid, number] = startXvfb(xtest_, displayName_);
    pid_ = pid;
    return pid > 0 && ":" + number == displayName_;
}

PrivateXvfb::PrivateXvfb(pid_t pid, std::string displayName, XTest xtest)
    : pid_(pid), displayName_(std::move(displayName)), xtest_(xtest) {}

PrivateXvfb::~PrivateXvfb() {
    stop();
}

// The guard matters: kill() with -1 would signal every process it may reach. Waiting for the exit
// leaves no zombie and lets restart() begin only after the old server has gone.
void PrivateXvfb::stop() {
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    kill(pid_, SIGCONT);  // a paused server handles the termination only once it runs
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// SIGSTOP cannot be caught, so the server freezes with its connections open and answers nothing
// until resume().
void PrivateXvfb::pause() {
    if (pid_ > 0) {
        kill(pid_, SIGSTOP);
    }
}

void PrivateXvfb::resume() {
    if (pid_ > 0) {
        kill(pid_, SIGCONT);
    }
}

}  // namespace nimbletrace
