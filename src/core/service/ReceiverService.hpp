// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/pointer/CursorController.hpp"
#include "core/protocol/InputMessage.hpp"
#include "core/protocol/NativeTLSConfiguration.hpp"
#include "core/protocol/WebPairingAttemptLimiter.hpp"
#include "core/service/HeldTrustTokens.hpp"
#include "core/service/PairingWindow.hpp"
#include "core/service/ReceiverListener.hpp"
#include "core/service/ReceiverServiceConfiguration.hpp"
#include "core/service/ReceiverServiceObserver.hpp"
#include "core/service/ReceiverServiceObservers.hpp"
#include "core/service/ReceiverSessionAuthorizationRegistry.hpp"
#include "core/service/ReceiverSessionEviction.hpp"
#include "core/service/ReceiverStatus.hpp"
#include "core/service/ServicePointerPermission.hpp"
#include "core/session/ReceiverSession.hpp"
#include "core/trust/ConnectionPINStore.hpp"
#include "core/trust/ReceiverIdentityStore.hpp"
#include "core/trust/TrustedDeviceStore.hpp"
#include "ports/PointerPermission.hpp"
#include "ports/PointerSink.hpp"
#include "ports/Preferences.hpp"
#include "ports/Scheduler.hpp"
#include "ports/SecretItemAccess.hpp"
#include "ports/ServiceAdvertiser.hpp"
#include "ports/TransportListener.hpp"

namespace nimbletrace {

namespace testing {
class ReceiverServiceTestPeer;
}

/// The platform facilities the service works through; all outlive the service.
struct ReceiverServicePorts {
    Scheduler& scheduler;
    SecretItemAccess& secretItems;
    Transport& transport;
    ServiceAdvertiser& advertiser;
    PointerSink& pointerSink;
    PointerPermission& pointerPermission;
    Preferences& preferences;
    std::string instanceName;  // the computer's name, as advertised
    // The source of trust token bytes; the system's cryptographic source unless a test says.
    std::function<bool(std::span<std::uint8_t>)> randomSource;
};

/// The one coordinator of the receiver: owns the stores, the listener, the live sessions, the
/// authorisation registry, the pairing window, the failed-pairing limiter and the cursor, and
/// publishes what the views show. Main thread only; no locks.
class ReceiverService : public std::enable_shared_from_this<ReceiverService>,
                        private ReceiverListener::Owner {
  public:
    using Status = ReceiverStatus;

    static constexpr std::size_t maximumSessions = 8;
    static constexpr std::size_t trustTokenByteCount = 32;
    static constexpr double pairingWindowDuration = 120.0;
    static constexpr const char* serviceType = ReceiverListener::serviceType;
    static constexpr const char* invertScrollingPreferenceKey =
        "receiver.invert-incoming-scrolling";
    static constexpr const char* forgetAllFailureMessage =
        "Nimbletrace could not securely forget every device. The receiver is stopped; restart "
        "it and try again.";
    /// The secret store could not be read (locked, timed out, failing): the receiver does not
    /// listen until a retry finds it readable, and never replaces what it could not see.
    static constexpr const char* secretsUnreadableMessage =
        ReceiverListener::secretsUnreadableMessage;
    static constexpr const char* listenerRetryAdvice = ReceiverListener::retryAdvice;
    static constexpr double firstListenerRetryDelay = ReceiverListener::firstRetryDelay;
    static constexpr double maximumListenerRetryDelay = ReceiverListener::maximumRetryDelay;

    static std::shared_ptr<ReceiverService> create(ReceiverServicePorts ports,
                                                   ReceiverServiceConfiguration configuration);
    ~ReceiverService() override;
    ReceiverService(const ReceiverService&) = delete;
    ReceiverService& operator=(const ReceiverService&) = delete;

    // Observable state.
    const Status& status() const { return status_; }
    const std::optional<std::string>& connectionPIN() const { return connectionPIN_; }
    const std::vector<TrustedDeviceRecord>& trustedDeviceRecords() const {
        return trustedDeviceRecords_;
    }
    // The pointer permission (PointerPermission): the right to post pointer events. This
    // member and its two operations below keep the product's own names in every layer.
    bool hasAccessibilityPermission() const { return pointerPermission_.isGranted(); }
    /// Why the pointer cannot be driven, while hasAccessibilityPermission() is false.
    const std::string& pointerUnavailableReason() const {
        return pointerPermission_.unavailableReason();
    }
    /// "ready", or "unavailable <reason>": the pointer line's words and the bus's PointerState.
    std::string pointerStateText() const { return pointerPermission_.stateText(); }
    /// False while the secret store could not be read (a locked keyring): then nothing is
    /// written, no PIN, device or identity is taken for absent, and every change that needs
    /// the store is refused; a listener built before keeps the keys it was built with.
    bool secretsReadable() const { return secretsReadable_; }
    /// The damaged secret items found so far, each once: kept aside where they could be, and
    /// never taken for empty.
    const std::vector<DamagedItemReport>& damagedItems() const { return damagedItems_; }
    const std::string& secretStoreName() const { return configuration_.secretStoreName; }
    /// The secret store may have been locked or unlocked: a started receiver that could not
    /// read it reads it now, and listens with what it finds; one that could reads it again, to
    /// say whether it still can.
    void secretStoreMayBeReadable();
    /// Whether phones can find the receiver by DNS-SD.
    const AdvertisingState& advertisingState() const { return listener_->advertisingState(); }
    /// "advertising <name>", "unavailable <reason>", or empty before anything is known: the
    /// bus's AdvertisingState.
    std::string advertisingStateText() const { return listener_->advertisingStateText(); }
    std::int64_t inputEventCount() const { return inputEventCount_; }
    bool invertIncomingScrolling() const { return invertIncomingScrolling_; }
    const PairingWindow& pairingWindow() const { return pairingWindow_; }
    bool isPairingWindowOpen() const;

    // Read by tests and the command line, never by the views.
    /// Empty while the secret store could not be read.
    const std::string& receiverID() const { return receiverID_; }
    bool hasListener() const { return listener_->isListening(); }
    /// The port the current listener is bound to; 0 while nothing listens.
    std::uint16_t listeningPort() const { return listener_->port(); }
    /// Whether a listener that could not be built will be tried again.
    bool isListenerRetryPending() const { return listener_->isRetryPending(); }
    std::size_t sessionCount() const { return sessions_.size(); }
    const ReceiverSessionAuthorizationRegistry& sessionAuthorizations() const {
        return sessionAuthorizations_;
    }
    const WebPairingAttemptLimiter& nativePairingLimiter() const { return nativePairingLimiter_; }
    bool hasStarted() const { return hasStarted_; }

    void addObserver(ReceiverServiceObserver& observer) {
        assert(ports_.scheduler.isMainThread());
        observers_.add(observer);
    }
    void removeObserver(ReceiverServiceObserver& observer) {
        assert(ports_.scheduler.isMainThread());
        observers_.remove(observer);
    }

    // Operations the views call.
    /// Marks the service started and starts listening; reads the secret store again first when
    /// it could not be read before.
    void start();
    bool openPairingWindow();
    void closePairingWindow(bool restartingListener);
    bool saveConnectionPIN(const std::string& pin);
    void forgetDevice(const Uuid& id);
    void forgetAllDevices();
    void requestAccessibilityPermission();
    void refreshAccessibilityPermission();
    /// False, and nothing changed, when the preference cannot be stored: a setting that lasts
    /// only until the next start would surprise.
    bool setInvertIncomingScrolling(bool invert);

    /// Before the process exits: stops listening, closes every session and releases every
    /// button a controller pressed and did not release.
    void shutDown();

  private:
    friend class testing::ReceiverServiceTestPeer;

    ReceiverService(ReceiverServicePorts ports, ReceiverServiceConfiguration configuration);

    bool loadSecrets();
    /// Whether the store can be read now (read again to know); changes that need it ask first.
    bool keyringReadable();
    void noteSecretsReadable(bool readable);
    /// The stored record of `token`, or while the store cannot be read the one last read.
    std::optional<TrustedDeviceRecord> recordForToken(const std::string& token) const;

    void makeListener();
    /// The key set changed: a started receiver listens with the new one.
    void restartListener();
    std::optional<ReceiverListenerKeySet> listenerKeySet() override;
    void listenerStateDidChange(const ReceiverListenerState& state) override;
    void listenerDidAccept(std::shared_ptr<TransportConnection> connection) override {
        accept(std::move(connection));
    }
    void listenerAdvertisingDidChange() override {
        notify(ReceiverServiceObserver::Property::advertisingState);
    }

    void accept(std::shared_ptr<TransportConnection> connection);
    /// The session to close when a new connection finds every slot taken, if any may go.
    std::optional<SessionID> sessionToEvict() const;
    bool resumeTrustedDevice(const std::string& token, const std::optional<std::string>& deviceID,
                             const std::optional<std::string>& deviceName);
    std::optional<std::string> pairDevice(SessionID sessionID, const std::string& code,
                                          const std::optional<std::string>& deviceID,
                                          const std::optional<std::string>& deviceName);
    void handleSessionEvent(const ReceiverSessionEvent& event);
    void handleInput(const InputMessage& message);

    void handlePaired(const ReceiverSessionEvent::Paired& paired);
    void showAuthorizedDevice();
    void handleEnded(const ReceiverSessionEvent::Ended& ended);
    void closeSessions(const std::vector<SessionID>& ids);
    void closeAllSessions();
    void releasePressedButtons();

    void reloadTrustedDeviceRecords(const TrustedDeviceRecord* justStored = nullptr);
    void reportDamagedItem(const DamagedItemReport& report);
    /// The right PIN, and a device that could not be stored: the receiver's failure, which the
    /// session's end does not count against the controller.
    void reportPairingNotStored(SessionID sessionID);

    void setStatus(Status status);
    void setPairingWindow(PairingWindow window);
    void notify(ReceiverServiceObserver::Property property);

    ReceiverServicePorts ports_;
    ReceiverServiceConfiguration configuration_;

    Status status_;
    std::optional<std::string> connectionPIN_;
    std::vector<TrustedDeviceRecord> trustedDeviceRecords_;
    ServicePointerPermission pointerPermission_;
    std::int64_t inputEventCount_ = 0;
    bool invertIncomingScrolling_ = false;
    std::shared_ptr<ReceiverListener> listener_;
    std::map<SessionID, std::shared_ptr<ReceiverSession>> sessions_;
    ReceiverSessionAuthorizationRegistry sessionAuthorizations_;
    ReceiverSessionEviction eviction_;
    WebPairingAttemptLimiter nativePairingLimiter_;
    PairingWindow pairingWindow_;
    std::unique_ptr<CancellableTask> pairingWindowTask_;
    CursorController cursor_;
    TrustedDeviceStore trustedDevices_;
    ConnectionPINStore connectionPINStore_;
    ReceiverIdentityStore identityStore_;
    /// Whether the identity, PIN and records were read; until then nothing listens.
    bool secretsLoaded_ = false;
    std::vector<DamagedItemReport> damagedItems_;
    /// Sessions that gave the right PIN but whose device could not be stored, until they end.
    std::set<SessionID> unstoredPairings_;
    bool secretsReadable_ = false;
    HeldTrustTokens heldTokens_;
    std::string receiverID_;
    bool hasStarted_ = false;
    ReceiverServiceObservers observers_;
};

}  // namespace nimbletrace
