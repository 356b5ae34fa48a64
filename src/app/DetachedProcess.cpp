// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/DetachedProcess.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nimbletrace {
namespace {

// The middle process's exit status when the program could not be executed.
constexpr int execFailed = 127;

[[noreturn]] void becomeProgram(const char* program, char* const* argv, int errorPipe) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    ::execv(program, argv);
    const int error = errno;
    (void)!::write(errorPipe, &error, sizeof error);
    ::_exit(execFailed);
}

}  // namespace

bool DetachedProcess::start(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments, std::string& problem) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // The exec's failure comes back through the pipe; a successful exec closes it.
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::close(errorPipe[0]);
        if (::fork() == 0) {
            becomeProgram(words.front().c_str(), argv.data(), errorPipe[1]);
        }
        ::_exit(0);
    }
    ::close(errorPipe[1]);
    if (middle < 0) {
        problem = std::strerror(errno);
        ::close(errorPipe[0]);
        return false;
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int execError = 0;
    ssize_t got = 0;
    do {
        got = ::read(errorPipe[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    if (got == static_cast<ssize_t>(sizeof execError)) {
        problem = std::strerror(execError);
        return false;
    }
    return true;
}

}  // namespace nimbletrace
