// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ports/AutostartEntry.hpp"

namespace nimbletrace {

/// The autostart entry in the XDG form: `<config home>/autostart/<app id>.desktop`. It
/// counts as enabled while the file exists and does not say `Hidden=true` (a desktop that
/// "removes" a system-wide entry writes a hidden copy here instead of deleting it). An enabled
/// entry of another form (an older release's, which started the window) is rewritten in the
/// current form when it is read.
class XdgAutostartEntry : public AutostartEntry {
  public:
    /// `entryPath` is the autostart file; `executable` with `arguments` is what its Exec line
    /// starts.
    XdgAutostartEntry(std::filesystem::path entryPath, std::filesystem::path executable,
                      std::vector<std::string> arguments = {});

    /// $XDG_CONFIG_HOME/autostart/io.nimbletrace.receiver.desktop, with ~/.config when
    /// XDG_CONFIG_HOME is unset or relative; nothing when neither gives an absolute path.
    static std::optional<std::filesystem::path> defaultEntryPath();

    bool isEnabled() override;
    bool setRegistered(bool registered, std::string& errorText) override;

    /// The entry's text: a desktop entry whose Exec line starts `executable` with `arguments`.
    static std::string entryText(const std::filesystem::path& executable,
                                 const std::vector<std::string>& arguments = {});

  private:
    bool writeEntry(std::string& errorText);
    bool removeEntry(std::string& errorText);

    std::filesystem::path entryPath_;
    std::filesystem::path executable_;
    std::vector<std::string> arguments_;
};

}  // namespace nimbletrace
