// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace nimbletrace::testing {

/// A child process with piped standard streams, such as tls_psk_client (the independent TLS
/// peer), `openssl s_client` or the reference controller. Its standard input stays open until
/// closeInput(); the destructor kills it.
class ChildProcess {
  public:
    /// Starts command (looked up in PATH) with extra environment entries ("NAME=value");
    /// nothing when the process cannot be started.
    static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& command,
                                               const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void write(const std::string& text);
    void closeInput();

    /// Everything printed so far on standard output, and on standard error.
    const std::string& output();
    const std::string& errors();

    /// True once the process has ended.
    bool hasExited();

    /// The exit status once ended; -1 when it was killed by a signal.
    int exitCode() const { return exitCode_; }

  private:
    ChildProcess(pid_t pid, int input, int output, int errors);

    pid_t pid_;
    int input_;
    int output_;
    int errors_;
    bool exited_ = false;
    int exitCode_ = -1;
    std::string printed_;
    std::string printedErrors_;
};

}  // namespace nimbletrace::testing
