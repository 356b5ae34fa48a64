// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ReceiverPlatform.hpp"

#include <iostream>

#include "adapters/avahi/AvahiServiceAdvertiser.hpp"
#include "adapters/event_loop/QtDescriptorWatcher.hpp"
#include "adapters/event_loop/QtScheduler.hpp"
#include "adapters/machine_info/LocalComputerName.hpp"
#include "adapters/pointer/portal/PortalPointerPermission.hpp"
#include "adapters/pointer/portal/PortalPointerSink.hpp"
#include "adapters/pointer/portal/RemoteDesktopPortalSession.hpp"
#include "adapters/pointer/wlroots/WlrootsPointerPermission.hpp"
#include "adapters/pointer/wlroots/WlrootsPointerSink.hpp"
#include "adapters/pointer/wlroots/WlrootsVirtualPointer.hpp"
#include "adapters/pointer/x11/X11PointerPermission.hpp"
#include "adapters/pointer/x11/XTestDisplayOwner.hpp"
#include "adapters/pointer/x11/XTestPointerSink.hpp"
#include "adapters/preferences/QtPreferences.hpp"
#include "adapters/tls_asio/AsioTlsTransport.hpp"
#include "app/DisabledPointer.hpp"
#include "app/ListeningPortPreference.hpp"
#include "app/PointerBackendSelection.hpp"
#include "app/RecordingSecretItemAccess.hpp"
#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

// Builds the backends the receiver runs on and passes them to the service. make fills the platform
// in dependency order: scheduler and preferences, then the secret store, the descriptor watcher,
// the pointer, and last the transport and advertiser, since later steps dereference what earlier
// ones stored. choosePointer turns the pointer option and the desktop session into one backend,
// and the method for that backend sets both pointer ports, turns the pointer off, or fails with a
// message. makeService may be called only on a platform that make returned.
std::unique_ptr<ReceiverPlatform> ReceiverPlatform::make(const ReceiverOptions& options,
                                                         std::string& errorText) {
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<ReceiverPlatform> platform(new ReceiverPlatform);
    platform->scheduler_ = QtScheduler::create(errorText);
    if (!platform->scheduler_) {
        return nullptr;
    }
    platform->preferences_ = std::make_unique<QtPreferences>();
    // The returned store keeps a reference to the preferences object. Moving the platform pointer
    // around does not disturb it, because the object itself stays where it was allocated.
    auto secretItems = makeSecretItemAccess(options.secretStore, options.assumeYes,
                                            *platform->preferences_, errorText);
    if (!secretItems) {
        return nullptr;
    }
    // The kind is read before the move below, which leaves secretItems null.
    platform->keepsSecretsInKeyring_ = secretItems->kind() == SecretStoreKind::secretService;
    platform->secretItems_ = std::move(secretItems);
    // Must come before choosePointer: the X11 pointer takes this watcher's address and the wlroots
    // pointer a reference to it.
    platform->descriptorWatcher_ = std::make_unique<QtDescriptorWatcher>();
    // False comes back only for a backend the user named. Under automatic, a missing backend turns
    // the pointer off and the start goes on.
    if (!platform->choosePointer(options.pointer, errorText)) {
        return nullptr;
    }
    platform->transport_ =
        std::make_unique<AsioTlsTransport>(*platform->scheduler_, *platform->descriptorWatcher_);
    platform->advertiser_ = std::make_unique<AvahiServiceAdvertiser>(platform->scheduler_.get());
    platform->instanceName_ = localComputerName();
    return platform;
}

// Defined here because the header only forward-declares the portal session and the wlroots
// pointer, and unique_ptr needs the full types to delete them. Members go in reverse order of
// declaration, so the pointer ports go before the sessions they use, and the transport before its
// watcher and scheduler.
ReceiverPlatform::~ReceiverPlatform() = default;

// Every port is dereferenced without a check. That holds because each path on which choosePointer
// returns true has set both pointer ports, even when no pointer is driven.
std::shared_ptr<ReceiverService> ReceiverPlatform::makeService(const ReceiverOptions& options) {
    auto configuration = ReceiverServiceConfiguration::standard();
    configuration.listenerPort =
        ListeningPortPreference(*preferences_).portForThisRun(options.port, std::cerr);
    // Names the store that was really opened, not the one asked for: with automatic it can be
    // either.
    configuration.secretStoreName = keepsSecretsInKeyring_ ? "secret-service" : "file";
    return ReceiverService::create(
        {*scheduler_, *secretItems_, *transport_, *advertiser_, *pointerSink_, *pointerPermission_,
         *preferences_, instanceName_, nullptr},
        configuration);
}

bool ReceiverPlatform::choosePointer(PointerBackendChoice choice, std::string& errorText) {
    // Decides what a missing backend means further down: an error for an explicit choice, a
    // disabled pointer for automatic.
    const bool insisted = choice != PointerBackendChoice::automatic;
    const auto session = DesktopSession::fromEnvironment();
    // The probes are passed as callables, so each runs only if the selection calls it. The second
    // one captures the local session by reference, so it must not be kept after this method
    // returns.
    const WaylandPointerOffers offers{
        [] { return RemoteDesktopPortalSession::isOffered(); },
        [&session] { return WlrootsVirtualPointer::isOfferedBy(session.waylandDisplay); }};
    pointerDecision_ = selectPointerBackend(choice, session, offers);
    switch (pointerDecision_.backend) {
        case PointerBackend::x11:
            return useX11Pointer(insisted, errorText);
        case PointerBackend::portal:
            return usePortalPointer(insisted, errorText);
        case PointerBackend::wlroots:
            return useWlrootsPointer(session, insisted, errorText);
        case PointerBackend::none:
            break;
    }
    disablePointer(pointerDecision_.reason);
    return true;
}

bool ReceiverPlatform::useX11Pointer(bool insisted, std::string& errorText) {
    // Shared by the sink and the permission, so the display lives until both are gone.
    auto display = std::make_shared<XTestDisplayOwner>(std::nullopt, XTestDisplayOwner::Clock::now,
                                                       descriptorWatcher_.get());
    // A server that accepts the connection but does not answer (stopped) is waited for: the
    // pointer is taken as soon as it answers.
    if (display->display() != nullptr || display->isWaitingForServer()) {
        pointerSink_ = std::make_unique<XTestPointerSink>(display);
        pointerPermission_ = std::make_unique<X11PointerPermission>(display);
        return true;
    }
    if (insisted) {
        errorText = "Could not open the X display, or it does not offer the XTEST extension.";
        return false;
    }
    disablePointer("the X display does not open or offers no XTEST");
    return true;
}

bool ReceiverPlatform::usePortalPointer(bool insisted, std::string& errorText) {
    // Takes the secret store's raw pointer, which make has already set at this point.
    portalSession_ = std::make_unique<RemoteDesktopPortalSession>(secretItems_.get());
    if (portalSession_->reachesSessionBus()) {
        pointerSink_ = std::make_unique<PortalPointerSink>(
            *portalSession_,
            PortalScrollDirection::forDesktops(DesktopSession::fromEnvironment().currentDesktop));
        pointerPermission_ = std::make_unique<PortalPointerPermission>(*portalSession_);
        return true;
    }
    // Nothing refers to the session yet, since the two ports are made only in the branch above.
    portalSession_.reset();
    if (insisted) {
        errorText =
            "Could not reach the D-Bus session bus, through which the desktop portal "
            "lets the receiver drive the pointer.";
        return false;
    }
    disablePointer("the D-Bus session bus cannot be reached");
    return true;
}

// The pointer is made even when the display does not answer yet: it connects when the display
// appears, and the permission says when.
bool ReceiverPlatform::useWlrootsPointer(const DesktopSession& session, bool insisted,
                                         std::string& errorText) {
    if (session.waylandDisplay.empty()) {
        if (insisted) {
            errorText = "No Wayland display is named (WAYLAND_DISPLAY is not set).";
            return false;
        }
        disablePointer("WAYLAND_DISPLAY is not set");
        return true;
    }
    wlrootsPointer_ = std::make_unique<WlrootsVirtualPointer>(*scheduler_, *descriptorWatcher_,
                                                              session.waylandDisplay);
    pointerSink_ = std::make_unique<WlrootsPointerSink>(*wlrootsPointer_);
    pointerPermission_ = std::make_unique<WlrootsPointerPermission>(*wlrootsPointer_);
    return true;
}

// Also replaces the decision, so that pointerDecision() reports none with this reason and not the
// backend that was tried. Each port owns a DisabledPointer of its own, which spares callers a null
// check.
void ReceiverPlatform::disablePointer(const std::string& reason) {
    // The caller may pass pointerDecision_.reason itself. The braces copy the text before the
    // assignment replaces it, so the next two lines still read the same words.
    pointerDecision_ = {PointerBackend::none, reason};
    pointerSink_ = std::make_unique<DisabledPointer>(reason);
    pointerPermission_ = std::make_unique<DisabledPointer>(reason);
}

}  // namespace nimbletrace
