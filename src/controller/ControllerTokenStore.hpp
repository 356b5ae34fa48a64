// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nimbletrace::controller {

/// The trust tokens this controller was issued, one file per receiver under
/// $XDG_STATE_HOME/nimbletrace-controller/ (~/.local/state when unset): the folder 0700, each
/// file 0600 and named after the receiver ID, replaced atomically so a crash mid-write leaves
/// the old token or the new one, never a torn file.
class ControllerTokenStore {
  public:
    /// What pair keeps for a receiver: the token, and the device ID and name it paired with,
    /// so resume presents the same device (the receiver neither adds a record nor renames it).
    struct Pairing {
        std::string token;
        std::string deviceID;    // empty in a file kept before IDs were
        std::string deviceName;  // likewise
    };

    /// The store at the standard place; nothing when neither XDG_STATE_HOME nor HOME is set.
    static std::optional<ControllerTokenStore> standard();
    explicit ControllerTokenStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    /// Receiver IDs are UUID texts; anything else (a path, a name) is never used as a file
    /// name. Letters compare without case.
    static bool isReceiverID(std::string_view text);

    std::optional<std::string> token(std::string_view receiverID) const;
    std::optional<Pairing> pairing(std::string_view receiverID) const;
    /// False with errno set when the token could not be saved.
    bool save(std::string_view receiverID, std::string_view token) const;
    /// The token first, then the device ID and name, one a line.
    bool save(std::string_view receiverID, const Pairing& pairing) const;

    const std::filesystem::path& folder() const { return folder_; }

    /// Writes `token` and a line feed to `path`, mode 0600, replacing the file atomically (a
    /// link at `path` is replaced, never followed). False with errno set on failure.
    static bool writeTokenFile(const std::filesystem::path& path, std::string_view token);

  private:
    std::filesystem::path fileFor(std::string_view receiverID) const;
    static bool writeFile(const std::filesystem::path& path, std::string content);

    std::filesystem::path folder_;
};

}  // namespace nimbletrace::controller
