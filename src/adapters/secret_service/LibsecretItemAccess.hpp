// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "ports/SecretItemAccess.hpp"

namespace nimbletrace {

/// Secret items in a Secret Service collection (gnome-keyring, KeePassXC...) through libsecret,
/// identified by the attributes "service" and "account" of this application's schema.
///
/// Reads never unlock and never prompt: an item in a locked collection reads as unreadable.
/// Changes to a locked collection fail at once rather than wait for an unlock prompt, and
/// every operation gives up after callTimeout. Called on the main thread only.
class LibsecretItemAccess : public SecretItemAccess {
  public:
    static constexpr const char* defaultCollection = "default";
    static constexpr std::chrono::milliseconds defaultCallTimeout{5000};

    /// collection: an alias such as "default", or a collection's D-Bus object path.
    explicit LibsecretItemAccess(std::string collection = defaultCollection,
                                 std::chrono::milliseconds callTimeout = defaultCallTimeout);

    /// A Secret Service answers on the session bus, or can be started there, checked without
    /// autolaunching a bus and within a short time.
    static bool isAvailable();

    SecretItemRead readData(const std::string& service, const std::string& account) override;
    bool writeData(const Bytes& data, const std::string& service,
                   const std::string& account) override;
    void updateData(const Bytes& data, const std::string& service,
                    const std::string& account) override;
    bool deleteItem(const std::string& service, const std::string& account) override;
    std::string lastFailure() const override { return lastFailure_; }

    /// The item label shown by keyring managers: names the item, never its content.
    static std::string itemLabel(const std::string& service, const std::string& account);

  private:
    enum class Absent { create, leave };

    bool replaceContent(const Bytes& data, const std::string& service, const std::string& account,
                        Absent whenAbsent);
    bool failed(std::string why);
    bool succeeded();

    std::string collection_;
    std::chrono::milliseconds callTimeout_;
    std::string lastFailure_;
};

}  // namespace nimbletrace
