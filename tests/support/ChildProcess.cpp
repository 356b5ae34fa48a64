// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "support/ChildProcess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace nimbletrace::testing {
namespace {

// Runs a program with its three standard streams on pipes. start() forks and executes it, keeping
// the parent's pipe ends in the object; output() and errors() then collect whatever has arrived
// without waiting, and hasExited() polls for the end. The exit status is only known after
// hasExited() has returned true.
bool makePipe(int ends[2]) {
    return pipe2(ends, O_CLOEXEC) == 0;
}

// Stops at end of file or on an error. On the non-blocking descriptors set up by start(), an empty
// pipe is such an error, so this returns instead of waiting.
void drain(int descriptor, std::string& into) {
    char chunk[4096];
    for (;;) {
        const auto count = read(descriptor, chunk, sizeof chunk);
        if (count <= 0) {
            return;
        }
        into.append(chunk, static_cast<std::size_t>(count));
    }
}

}  // namespace

// The command needs at least the program name. Null means that a pipe or the fork failed; a
// program that cannot be executed gives an object whose exit status is 127.
std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& command,
                                                  const std::vector<std::string>& environment) {
    // Writing to a child that has already quit must fail the write, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    int toChild[2];
    int fromChild[2];
    int errorsFromChild[2];
    if (!makePipe(toChild) || !makePipe(fromChild) || !makePipe(errorsFromChild)) {
        return nullptr;
    }
    // Everything the child needs is prepared before fork: the child of a threaded process
    // may only make async-signal-safe calls.
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> entries = environment;
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        envp.push_back(*entry);
    }
    for (auto& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // The copies made by dup2 lose close-on-exec, so they survive into the program while the
        // original pipe ends close.
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        dup2(errorsFromChild[1], STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        // Unlike exit, this skips the exit handlers and stream buffers copied from the parent.
        _exit(127);
    }
    // While the parent held the write ends, its reads could never reach end of file.
    close(toChild[0]);
    close(fromChild[1]);
    close(errorsFromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        close(errorsFromChild[0]);
        return nullptr;
    }
    fcntl(fromChild[0], F_SETFL, fcntl(fromChild[0], F_GETFL) | O_NONBLOCK);
    fcntl(errorsFromChild[0], F_SETFL, fcntl(errorsFromChild[0], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<ChildProcess>(
        new ChildProcess(pid, toChild[1], fromChild[0], errorsFromChild[0]));
}

ChildProcess::ChildProcess(pid_t pid, int input, int output, int errors)
    : pid_(pid), input_(input), output_(output), errors_(errors) {}

ChildProcess::~ChildProcess() {
    closeInput();
    close(output_);
    close(errors_);
    // Once hasExited() has reaped the child, its pid may belong to another process and must not be
    // signalled.
    if (!exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ChildProcess::write(const std::string& text) {
    if (input_ >= 0) {
        [[maybe_unused]] auto written = ::write(input_, text.data(), text.size());
    }
}

void ChildProcess::closeInput() {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
}

const std::string& ChildProcess::output() {
    drain(output_, printed_);
    return printed_;
}

const std::string& ChildProcess::errors() {
    drain(errors_, printedErrors_);
    return printedErrors_;
}

bool ChildProcess::hasExited() {
    int status = 0;
    // waitpid hands over the status once only, so the result is kept for later calls.
    if (!exited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return exited_;
}

}  // namespace nimbletrace::testing
