// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>

typedef struct _SecretService SecretService;

namespace nimbletrace::testing {

/// Why the private gnome-keyring that the test scripts start cannot be used, or nothing when
/// it can. Tests must never reach the user's own keyring: the session bus must be the one
/// inside NIMBLETRACE_TEST_RUNTIME.
std::optional<std::string> privateKeyringProblem();

/// libsecret's shared connection to the Secret Service with an open session, or nothing.
SecretService* secretService();

/// A collection of the test's own in the private gnome-keyring. gnome-keyring's internal
/// interface creates and unlocks it with a password, so no step ever needs a prompt (which,
/// with DISPLAY set, would wait on the private X server for ever). Deleted at the end.
class ScratchKeyringCollection {
  public:
    ScratchKeyringCollection();
    ~ScratchKeyringCollection();
    ScratchKeyringCollection(const ScratchKeyringCollection&) = delete;
    ScratchKeyringCollection& operator=(const ScratchKeyringCollection&) = delete;

    /// The collection's D-Bus object path; empty when it could not be made.
    const std::string& path() const { return path_; }
    const std::string& failure() const { return failure_; }

    bool lock();
    bool unlock();

  private:
    std::string path_;
    std::string failure_;
};

}  // namespace nimbletrace::testing
