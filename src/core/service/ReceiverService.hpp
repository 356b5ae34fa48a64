// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/pointer/CursorController.hpp"
#include "core/protocol/InputMessage.hpp"
#include "core/protocol/NativeTLSConfiguration.hpp"
#include "core/protocol/WebPairingAttemptLimiter.hpp"
#include "core/service/PairingWindow.hpp"
#include "core/service/ReceiverServiceConfiguration.hpp"
#include "core/service/ReceiverServiceObserver.hpp"
#include "core/service/ReceiverSessionAuthorizationRegistry.hpp"
#include "core/service/ReceiverStatus.hpp"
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
class ReceiverService : public std::enable_shared_from_this<ReceiverService> {
  public:
    using Status = ReceiverStatus;

    static constexpr std::size_t maximumSessions = 8;
    static constexpr std::size_t trustTokenByteCount = 32;
    static constexpr double pairingWindowDuration = 120.0;
    static constexpr const char* serviceType = "_nimbletrace._tcp";
    static constexpr const char* invertScrollingPreferenceKey =
        "receiver.invert-incoming-scrolling";
    static constexpr const char* forgetAllFailureMessage =
        "Nimbletrace could not securely forget every device. The receiver is stopped; restart "
        "it and try again.";
    /// The secret store could not be read (locked, timed out, failing): the receiver does not
    /// listen until a retry finds it readable, and never replaces what it could not see.
    static constexpr const char* secretsUnreadableMessage =
        "Nimbletrace Receiver could not read its keyring. Unlock it; the receiver tries again "
        "by itself.";
    /// Said after a listener that could not be made or stopped accepting, whose own text names
    /// the cause (a port another program holds, most often).
    static constexpr const char* listenerRetryAdvice =
        " The receiver tries again by itself; free the port, or choose another with "
        "nimbletrace-receiver set-port.";
    /// A listener that could not be built is tried again after this many seconds, doubling up
    /// to the maximum, until one listens: a store that unlocks or a port that is freed later is
    /// found without a restart, and a lasting fault costs one attempt every half minute.
    static constexpr double firstListenerRetryDelay = 1.0;
    static constexpr double maximumListenerRetryDelay = 30.0;

    static std::shared_ptr<ReceiverService> create(ReceiverServicePorts ports,
                                                   ReceiverServiceConfiguration configuration);
    ~ReceiverService();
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
    bool hasAccessibilityPermission() const { return hasAccessibilityPermission_; }
    /// Why the pointer cannot be driven, while hasAccessibilityPermission() is false.
    const std::string& pointerUnavailableReason() const { return pointerUnavailableReason_; }
    /// "ready", or "unavailable <reason>": the pointer line's words and the bus's PointerState.
    std::string pointerStateText() const;
    /// False while the secret store could not be read (a locked keyring): then nothing is
    /// written, and no PIN, device or identity is taken for absent.
    bool secretsReadable() const { return secretsLoaded_; }
    const std::string& secretStoreName() const { return configuration_.secretStoreName; }
    /// The secret store may be readable again (the keyring was unlocked): a started receiver
    /// that could not read it reads it now, and listens with what it finds.
    void secretStoreMayBeReadable();
    /// Whether phones can find the receiver by DNS-SD.
    const AdvertisingState& advertisingState() const { return advertisingState_; }
    /// "advertising <name>", "unavailable <reason>", or empty before anything is known: the
    /// bus's AdvertisingState.
    std::string advertisingStateText() const;
    std::int64_t inputEventCount() const { return inputEventCount_; }
    bool invertIncomingScrolling() const { return invertIncomingScrolling_; }
    const PairingWindow& pairingWindow() const { return pairingWindow_; }
    bool isPairingWindowOpen() const;

    // Read by tests and the command line, never by the views.
    /// Empty while the secret store could not be read.
    const std::string& receiverID() const { return receiverID_; }
    bool hasListener() const { return listener_ != nullptr; }
    /// The port the current listener is bound to; 0 while nothing listens.
    std::uint16_t listeningPort() const { return listener_ ? listener_->port() : 0; }
    /// Whether a listener that could not be built will be tried again.
    bool isListenerRetryPending() const { return listenerRetryTask_ != nullptr; }
    std::size_t sessionCount() const { return sessions_.size(); }
    const ReceiverSessionAuthorizationRegistry& sessionAuthorizations() const {
        return sessionAuthorizations_;
    }
    const WebPairingAttemptLimiter& nativePairingLimiter() const { return nativePairingLimiter_; }
    bool hasStarted() const { return hasStarted_; }

    void addObserver(ReceiverServiceObserver& observer);
    void removeObserver(ReceiverServiceObserver& observer);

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
    void setInvertIncomingScrolling(bool invert);

    /// Before the process exits: stops listening, closes every session and releases every
    /// button a controller pressed and did not release.
    void shutDown();

  private:
    friend class testing::ReceiverServiceTestPeer;

    ReceiverService(ReceiverServicePorts ports, ReceiverServiceConfiguration configuration);

    bool loadSecrets();

    void startListener();
    void restartListener();
    void tearDownListener();
    void listenerFailed(const std::string& message);
    void retryListener();
    void handleListenerState(std::uint64_t generation,
                             const TransportListener::StateChange& change);
    void handleNewConnection(std::uint64_t generation,
                             std::shared_ptr<TransportConnection> connection);
    std::optional<std::vector<NativeTLSConfiguration::Credential>> listenerCredentials();

    void accept(std::shared_ptr<TransportConnection> connection);
    /// The session to close when a new connection finds every slot taken, if any may go.
    std::optional<SessionID> sessionToEvict() const;
    bool resumeTrustedDevice(const std::string& token, const std::optional<std::string>& deviceID,
                             const std::optional<std::string>& deviceName);
    std::optional<std::string> pairDevice(const std::string& code,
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
    bool isAcceptedToken(const std::string& token) const;

    void readPointerPermission();
    void watchPointerPermission();
    void watchAdvertisingState();
    void reloadTrustedDeviceRecords();

    void setStatus(Status status);
    void setPairingWindow(PairingWindow window);
    void notify(ReceiverServiceObserver::Property property);

    ReceiverServicePorts ports_;
    ReceiverServiceConfiguration configuration_;

    Status status_;
    std::optional<std::string> connectionPIN_;
    std::vector<TrustedDeviceRecord> trustedDeviceRecords_;
    bool hasAccessibilityPermission_ = false;
    std::string pointerUnavailableReason_;
    AdvertisingState advertisingState_;
    std::int64_t inputEventCount_ = 0;
    bool invertIncomingScrolling_ = false;
    std::unique_ptr<TransportListener> listener_;
    std::uint64_t listenerGeneration_ = 0;
    std::unique_ptr<CancellableTask> listenerRetryTask_;
    double nextListenerRetryDelay_ = firstListenerRetryDelay;
    std::map<SessionID, std::shared_ptr<ReceiverSession>> sessions_;
    ReceiverSessionAuthorizationRegistry sessionAuthorizations_;
    WebPairingAttemptLimiter nativePairingLimiter_;
    PairingWindow pairingWindow_;
    std::unique_ptr<CancellableTask> pairingWindowTask_;
    CursorController cursor_;
    TrustedDeviceStore trustedDevices_;
    ConnectionPINStore connectionPINStore_;
    ReceiverIdentityStore identityStore_;
    /// Whether the identity, PIN and records were read; until then nothing listens.
    bool secretsLoaded_ = false;
    std::string receiverID_;
    bool hasStarted_ = false;
    std::vector<ReceiverServiceObserver*> observers_;
};

}  // namespace nimbletrace
