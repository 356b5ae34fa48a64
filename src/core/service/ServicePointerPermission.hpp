// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <string>

#include "core/service/PointerPermissionAsking.hpp"
#include "ports/PointerPermission.hpp"

namespace nimbletrace {

/// The pointer permission as the service shows it: read from the backend, watched for changes
/// nobody asked for, and asked for by itself when a controller needs it (PointerPermissionAsking).
/// Main thread only.
class ServicePointerPermission {
  public:
    /// `changed` runs whenever the permission or the reason it is missing changes.
    ServicePointerPermission(PointerPermission& backend, std::function<void()> changed);
    ~ServicePointerPermission();
    ServicePointerPermission(const ServicePointerPermission&) = delete;
    ServicePointerPermission& operator=(const ServicePointerPermission&) = delete;

    bool isGranted() const { return granted_; }
    /// Why the pointer cannot be driven, while isGranted() is false.
    const std::string& unavailableReason() const { return unavailableReason_; }
    /// "ready", or "unavailable <reason>": the pointer line's words.
    std::string stateText() const;

    void read();
    /// Asks where the backend can (the portal's consent), then reads the answer.
    void request();
    /// A trusted controller took control: asked for when missing, once per controller session.
    void controllerDidAuthenticate();
    /// An authorised controller's input arrived: a permission lost meanwhile is asked for again.
    void authorizedInputDidArrive();

  private:
    PointerPermission& backend_;
    std::function<void()> changed_;
    bool granted_;
    std::string unavailableReason_;
    PointerPermissionAsking asking_;
};

}  // namespace nimbletrace
