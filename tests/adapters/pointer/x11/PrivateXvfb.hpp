// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace nimbletrace {

/// An Xvfb of a test's own, for what the shared test display must not go through: losing or
/// restarting its server, or lacking XTEST. Stopped at the latest when destroyed.
class PrivateXvfb {
  public:
    enum class XTest { offered, disabled };

    /// Starts the server and waits until it accepts clients; nullptr when it does not start.
    static std::unique_ptr<PrivateXvfb> start(XTest xtest);

    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    const std::string& displayName() const { return displayName_; }

    /// Ends the server and waits for it to exit.
    void stop();

    /// Stops the server's process (SIGSTOP), as a hung server: its clients' requests pile up
    /// unread. resume() lets it go on.
    void pause();
    void resume();

    /// Stops the server if it runs and starts a new one on the same display; false when that
    /// does not come up.
    bool restart();

  private:
    PrivateXvfb(pid_t pid, std::string displayName, XTest xtest);

    pid_t pid_;
    std::string displayName_;
    XTest xtest_;
};

}  // namespace nimbletrace
