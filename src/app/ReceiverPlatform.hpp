// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>
#include <string>

#include "app/PointerBackendSelection.hpp"
#include "app/ReceiverOptions.hpp"
#include "ports/DescriptorWatcher.hpp"
#include "ports/PointerPermission.hpp"
#include "ports/PointerSink.hpp"
#include "ports/Preferences.hpp"
#include "ports/Scheduler.hpp"
#include "ports/SecretItemAccess.hpp"
#include "ports/ServiceAdvertiser.hpp"
#include "ports/TransportListener.hpp"

namespace nimbletrace {

class ReceiverService;

class RemoteDesktopPortalSession;
class WlrootsVirtualPointer;

/// The one place where the platform backends are chosen, from the command line and the
/// session: secret store, transport, advertiser, pointer, preferences. Needs a running
/// QCoreApplication. Everything here outlives the service made from it.
class ReceiverPlatform {
  public:
    /// Nothing, with a message in `errorText`, when a backend the options insist on is missing.
    static std::unique_ptr<ReceiverPlatform> make(const ReceiverOptions& options,
                                                  std::string& errorText);

    /// The one receiver service of this process, on this platform\'s ports.
    std::shared_ptr<ReceiverService> makeService(const ReceiverOptions& options);
    ~ReceiverPlatform();

    Scheduler& scheduler() { return *scheduler_; }
    SecretItemAccess& secretItems() { return *secretItems_; }
    Transport& transport() { return *transport_; }
    ServiceAdvertiser& advertiser() { return *advertiser_; }
    PointerSink& pointerSink() { return *pointerSink_; }
    PointerPermission& pointerPermission() { return *pointerPermission_; }
    Preferences& preferences() { return *preferences_; }
    const std::string& instanceName() const { return instanceName_; }
    /// Which backend drives the pointer, or why none does.
    const PointerBackendDecision& pointerDecision() const { return pointerDecision_; }
    /// True when the secrets live in the Secret Service, false when in private files.
    bool keepsSecretsInKeyring() const { return keepsSecretsInKeyring_; }

  private:
    ReceiverPlatform() = default;
    bool choosePointer(PointerBackendChoice choice, std::string& errorText);
    bool useX11Pointer(bool insisted, std::string& errorText);
    bool usePortalPointer(bool insisted, std::string& errorText);
    bool useWlrootsPointer(const DesktopSession& session, bool insisted, std::string& errorText);
    void disablePointer(const std::string& reason);

    std::unique_ptr<Scheduler> scheduler_;
    // Before the secret items, which record their store in the preferences.
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<SecretItemAccess> secretItems_;
    std::unique_ptr<DescriptorWatcher> descriptorWatcher_;  // outlives the transport
    std::unique_ptr<Transport> transport_;
    std::unique_ptr<ServiceAdvertiser> advertiser_;
    // The portal session backs both pointer ports, so it outlives them.
    std::unique_ptr<RemoteDesktopPortalSession> portalSession_;
    std::unique_ptr<WlrootsVirtualPointer> wlrootsPointer_;  // likewise
    std::unique_ptr<PointerSink> pointerSink_;
    std::unique_ptr<PointerPermission> pointerPermission_;
    PointerBackendDecision pointerDecision_;
    std::string instanceName_;
    bool keepsSecretsInKeyring_ = false;
};

}  // namespace nimbletrace
