// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ports/SecretItemAccess.hpp"

namespace nimbletrace {

/// Secret items as files in one private folder, for sessions without a Secret Service. One
/// file per item, named by the SHA-256 of its service and account (each prefixed with its
/// length) in hexadecimal, so that no name can leave the folder or meet another item's. The folder
/// is kept at 0700 and the files at 0600 whatever the umask. Every change is atomic: the new
/// content is written to a temporary file beside the item, flushed, renamed over the item and the
/// folder flushed, so a crash leaves either the old or the new content. Links are never followed.
///
/// Called on the main thread only; instances share nothing but the folder.
class FileSecretItemAccess : public SecretItemAccess {
  public:
    /// Temporary files left by a crash are removed once they are this old.
    static constexpr std::chrono::minutes staleTemporaryFileAge{10};
    static constexpr std::string_view temporaryFilePrefix = ".tmp-";

    explicit FileSecretItemAccess(std::filesystem::path folder);

    /// $XDG_DATA_HOME/<application identifier>, with $HOME/.local/share when XDG_DATA_HOME is
    /// unset or not absolute; nothing without an absolute home folder.
    static std::optional<std::filesystem::path> defaultFolder();
    static std::optional<std::filesystem::path> defaultFolder(const char* xdgDataHome,
                                                              const char* home);

    /// The item's file name inside the folder.
    static std::string itemFileName(std::string_view service, std::string_view account);

    SecretItemRead readData(const std::string& service, const std::string& account) override;
    bool writeData(const Bytes& data, const std::string& service,
                   const std::string& account) override;
    void updateData(const Bytes& data, const std::string& service,
                    const std::string& account) override;
    bool deleteItem(const std::string& service, const std::string& account) override;
    std::string lastFailure() const override { return lastFailure_; }

    const std::filesystem::path& folder() const { return folder_; }

  private:
    /// Keeps errno's text when the change failed.
    bool noteOutcome(bool succeeded);

    std::filesystem::path folder_;
    std::string lastFailure_;
};

}  // namespace nimbletrace
