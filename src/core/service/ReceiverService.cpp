// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/ReceiverService.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <type_traits>
#include <variant>

#include "core/crypto/Base64.hpp"
#include "core/crypto/ConstantTime.hpp"
#include "core/crypto/SecureRandom.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"

namespace nimbletrace {

using Property = ReceiverServiceObserver::Property;

std::shared_ptr<ReceiverService> ReceiverService::create(
    ReceiverServicePorts ports, ReceiverServiceConfiguration configuration) {
    std::shared_ptr<ReceiverService> service(
        new ReceiverService(std::move(ports), std::move(configuration)));
    service->makeListener();
    return service;
}

ReceiverService::ReceiverService(ReceiverServicePorts ports,
                                 ReceiverServiceConfiguration configuration)
    : ports_(std::move(ports)),
      configuration_(std::move(configuration)),
      pointerPermission_(ports_.pointerPermission,
                         [this] { notify(Property::hasAccessibilityPermission); }),
      cursor_(ports_.pointerSink, ports_.scheduler),
      trustedDevices_(ports_.secretItems, configuration_.trustedDevices,
                      [&scheduler = ports_.scheduler] { return scheduler.now(); }),
      connectionPINStore_(ports_.secretItems, configuration_.pinService, configuration_.pinAccount),
      identityStore_(ports_.secretItems, configuration_.identityService,
                     configuration_.identityAccount),
      heldTokens_(trustedDevices_) {
    if (!ports_.randomSource) {
        ports_.randomSource = fillSecureRandom;
    }
    const auto damaged = [this](const DamagedItemReport& report) { reportDamagedItem(report); };
    trustedDevices_.setDamageHandler(damaged);
    identityStore_.setDamageHandler(damaged);
    loadSecrets();
    invertIncomingScrolling_ =
        ports_.preferences.boolValue(invertScrollingPreferenceKey).value_or(false);
}

ReceiverService::~ReceiverService() {
    // Before any member goes: a late change must not reach a half-destroyed service.
    ports_.pointerPermission.setChangeHandler(nullptr);
}

bool ReceiverService::isPairingWindowOpen() const {
    return pairingWindow_.isOpen(ports_.scheduler.now());
}

void ReceiverService::notify(Property property) {
    observers_.tell([property](auto& observer) { observer.receiverServiceDidChange(property); });
}

void ReceiverService::setStatus(Status status) {
    if (status_ != status) {
        // Stored before the notification, so an observer that reads the status back sees the new
        // value. Setting an equal value is silent.
        status_ = std::move(status);
        notify(Property::status);
    }
}

void ReceiverService::setPairingWindow(PairingWindow window) {
    if (pairingWindow_ != window) {
        pairingWindow_ = window;
        notify(Property::pairingWindow);
    }
}

void ReceiverService::reloadTrustedDeviceRecords(const TrustedDeviceRecord* justStored) {
    // Records that cannot be read now are not gone: the list keeps showing the last ones read,
    // with one the store has just confirmed (a keyring can go away right after a pairing).
    auto records = trustedDevices_.loadRecords();
    const bool readable = records.isReadable();
    auto list = readable ? std::move(records).value() : trustedDeviceRecords_;
    if (!readable && justStored) {
        std::erase_if(list, [&](const auto& held) { return held.id == justStored->id; });
        list.insert(list.begin(), *justStored);
    }
    if (list != trustedDeviceRecords_) {
        trustedDeviceRecords_ = std::move(list);
        notify(Property::trustedDeviceRecords);
    }
}

// Secrets

void ReceiverService::reportDamagedItem(const DamagedItemReport& report) {
    // Every read of a damaged item finds it again; the user is told once.
    if (std::find(damagedItems_.begin(), damagedItems_.end(), report) != damagedItems_.end()) {
        return;
    }
    damagedItems_.push_back(report);
    observers_.tell([&](auto& observer) { observer.receiverServiceDidFindDamagedItem(report); });
}

bool ReceiverService::loadSecrets() {
    // The identity is read first: when the store cannot be read nothing is made or written.
    StoreRead<std::string> identity = identityStore_.loadOrMake(ports_.randomSource);
    if (!identity.isReadable()) {
        noteSecretsReadable(false);
        return false;
    }
    StoreRead<std::optional<std::string>> pin = connectionPINStore_.read();
    StoreRead<std::vector<TrustedDeviceRecord>> records = trustedDevices_.loadRecords();
    if (!pin.isReadable() || !records.isReadable()) {
        noteSecretsReadable(false);
        return false;
    }
    receiverID_ = std::move(identity).value();
    if (connectionPIN_ != pin.value()) {
        connectionPIN_ = std::move(pin).value();
        notify(Property::connectionPIN);
    }
    if (trustedDeviceRecords_ != records.value()) {
        trustedDeviceRecords_ = std::move(records).value();
        notify(Property::trustedDeviceRecords);
    }
    secretsLoaded_ = true;
    noteSecretsReadable(true);
    return true;
}

bool ReceiverService::keyringReadable() {
    if (!secretsLoaded_) {
        return loadSecrets();
    }
    const bool readable = connectionPINStore_.read().isReadable();
    noteSecretsReadable(readable);
    return readable;
}

void ReceiverService::noteSecretsReadable(bool readable) {
    if (secretsReadable_ != readable) {
        secretsReadable_ = readable;
        notify(Property::secretsReadable);
    }
}

// While the store cannot be read a controller is recognised from the list read before.
std::optional<TrustedDeviceRecord> ReceiverService::recordForToken(const std::string& token) const {
    const auto stored = trustedDevices_.loadRecords();
    const auto& list = stored.isReadable() ? stored.value() : trustedDeviceRecords_;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const auto& entry) { return entry.token == token; });
    return found == list.end() ? std::nullopt : std::optional(*found);
}

// Preferences and permission

bool ReceiverService::setInvertIncomingScrolling(bool invert) {
    assert(ports_.scheduler.isMainThread());
    if (!ports_.preferences.setBool(invertScrollingPreferenceKey, invert)) {
        return false;
    }
    if (invertIncomingScrolling_ != invert) {
        invertIncomingScrolling_ = invert;
        notify(Property::invertIncomingScrolling);
    }
    return true;
}

void ReceiverService::requestAccessibilityPermission() {
    assert(ports_.scheduler.isMainThread());
    pointerPermission_.request();
}

void ReceiverService::refreshAccessibilityPermission() {
    assert(ports_.scheduler.isMainThread());
    pointerPermission_.read();
}

// Start-up and the listener

void ReceiverService::start() {
    assert(ports_.scheduler.isMainThread());
    hasStarted_ = true;
    listener_->listen();
    pointerPermission_.read();
}

void ReceiverService::secretStoreMayBeReadable() {
    assert(ports_.scheduler.isMainThread());
    if (hasStarted_ && !secretsLoaded_) {
        start();
    } else if (hasStarted_ && keyringReadable()) {
        reloadTrustedDeviceRecords();
    }
}

void ReceiverService::makeListener() {
    // The listener sees only the part of the service that owns it (a private base).
    const auto self = shared_from_this();
    std::shared_ptr<ReceiverListener::Owner> owner(self, static_cast<Owner*>(self.get()));
    listener_ = ReceiverListener::create({ports_.scheduler, ports_.transport, ports_.advertiser,
                                          ports_.instanceName, configuration_.listenerPort},
                                         owner);
}

std::optional<ReceiverListenerKeySet> ReceiverService::listenerKeySet() {
    if (!secretsLoaded_ && !loadSecrets()) {
        return std::nullopt;
    }
    const auto now = ports_.scheduler.now();
    // A listener built without the tokens would lock every device out: while they cannot be
    // read it is built with the ones read before.
    noteSecretsReadable(heldTokens_.readAll(now));
    ReceiverListenerKeySet keySet{{}, receiverID_};
    if (pairingWindow_.isOpen(now) && connectionPIN_ &&
        ConnectionPINPolicy::isAcceptable(*connectionPIN_)) {
        keySet.credentials.push_back(
            NativeTLSConfiguration::Credential::pairingCode(*connectionPIN_));
    }
    for (const auto& token : heldTokens_.listenerTokens()) {
        keySet.credentials.push_back(NativeTLSConfiguration::Credential::trustedToken(token));
    }
    return keySet;
}

void ReceiverService::restartListener() {
    if (hasStarted_) {
        listener_->rebuild();
    } else {
        listener_->stop();
    }
}

// Nothing listens after a failure, so the status says failed (once: an unchanged status is not
// published again) until a retry listens.
void ReceiverService::listenerStateDidChange(const ReceiverListenerState& state) {
    assert(ports_.scheduler.isMainThread());
    switch (state.kind) {
        case ReceiverListenerState::Kind::failed:
            setStatus(Status::failed(state.message));
            break;
        case ReceiverListenerState::Kind::ready:
            if (sessionAuthorizations_.isEmpty()) {
                setStatus(Status::waiting());
            } else if (status_.kind == Status::Kind::failed) {
                // The failure is over; a controller that stayed connected through it is shown.
                showAuthorizedDevice();
            }
            observers_.tell([&](auto& observer) {
                observer.receiverServiceListenerDidBecomeReady(state.port);
            });
            break;
        case ReceiverListenerState::Kind::starting:
        case ReceiverListenerState::Kind::stopped:
            break;
    }
}

// Sessions

// A full registry makes room by the eviction rule (ReceiverSessionEviction): a controller that
// completed its handshake is never closed for a newcomer, and an address flooding the listener
// displaces its own connections.
void ReceiverService::accept(std::shared_ptr<TransportConnection> connection) {
    if (sessions_.size() >= maximumSessions) {
        if (const auto victim = sessionToEvict()) {
            closeSessions({*victim});
        }
    }
    if (sessions_.size() >= maximumSessions) {
        connection->cancel();
        return;
    }
    const bool windowOpen = isPairingWindowOpen();
    auto weak = weak_from_this();
    auto sessionID = std::make_shared<SessionID>();  // known once the session is made
    ReceiverSession::Callbacks callbacks{
        [weak](const std::string& token, const auto& deviceID, const auto& deviceName) {
            auto self = weak.lock();
            return self && self->resumeTrustedDevice(token, deviceID, deviceName);
        },
        [weak, sessionID](const std::string& code, const auto& deviceID,
                          const auto& deviceName) -> std::optional<std::string> {
            auto self = weak.lock();
            return self ? self->pairDevice(*sessionID, code, deviceID, deviceName) : std::nullopt;
        },
        [weak](const ReceiverSessionEvent& event) {
            if (auto self = weak.lock()) {
                self->handleSessionEvent(event);
            }
        },
    };
    auto session = ReceiverSession::create(std::move(connection), ports_.scheduler,
                                           std::move(callbacks), windowOpen);
    *sessionID = session->id();
    sessions_.emplace(session->id(), session);
    session->start();
}

std::optional<SessionID> ReceiverService::sessionToEvict() const {
    std::vector<ReceiverSessionEviction::Session> live;
    // Session identities grow with every session made: the map runs from oldest to newest.
    for (const auto& [id, session] : sessions_) {
        live.push_back({id, session->peerAddress(), session->heldAKey()});
    }
    return eviction_.sessionToEvict(live, ports_.scheduler.now());
}

bool ReceiverService::resumeTrustedDevice(const std::string& token,
                                          const std::optional<std::string>& deviceID,
                                          const std::optional<std::string>& deviceName) {
    assert(ports_.scheduler.isMainThread());
    noteSecretsReadable(heldTokens_.readAccepted());
    const bool accepted = heldTokens_.isAccepted(token);
    if (accepted) {
        trustedDevices_.markSeen(token, deviceName, deviceID, ports_.scheduler.now());
        reloadTrustedDeviceRecords();
    }
    return accepted;
}

std::optional<std::string> ReceiverService::pairDevice(
    SessionID sessionID, const std::string& code, const std::optional<std::string>& deviceID,
    const std::optional<std::string>& deviceName) {
    assert(ports_.scheduler.isMainThread());
    const auto previousToken = trustedDevices_.tokenForControllerID(deviceID);
    if (!isPairingWindowOpen()) {
        return std::nullopt;
    }
    if (!nativePairingLimiter_.allowsAttempt(ports_.scheduler.now())) {
        return std::nullopt;
    }
    if (!connectionPIN_ || !constantTimeEquals(code, *connectionPIN_)) {
        return std::nullopt;  // counted when the session ends
    }
    std::array<std::uint8_t, trustTokenByteCount> bytes{};
    if (!ports_.randomSource(bytes)) {
        return std::nullopt;
    }
    const auto token = base64Encode(bytes);
    const auto now = ports_.scheduler.now();
    const auto record = trustedDevices_.registerDevice(token, deviceName, deviceID, now);
    if (!record) {
        reportPairingNotStored(sessionID);
        return std::nullopt;
    }
    nativePairingLimiter_.recordSuccess(now);
    reloadTrustedDeviceRecords(&*record);
    if (previousToken && *previousToken != token) {
        closeSessions(sessionAuthorizations_.sessionIDs(*previousToken));
    }
    closePairingWindow(true);
    observers_.tell([&](auto& observer) { observer.receiverServiceDidPairDevice(*record); });
    return token;
}

void ReceiverService::reportPairingNotStored(SessionID sessionID) {
    unstoredPairings_.insert(sessionID);
    const std::string& problem = trustedDevices_.lastWriteProblem();
    observers_.tell(
        [&](auto& observer) { observer.receiverServicePairingCouldNotStoreDevice(problem); });
    // The window shows it too, until a device connects or a session ends.
    if (listener_ && sessionAuthorizations_.isEmpty()) {
        setStatus(
            Status::failed("Pairing failed: the device could not be stored (" + problem + ")."));
    }
}

void ReceiverService::handleSessionEvent(const ReceiverSessionEvent& event) {
    assert(ports_.scheduler.isMainThread());
    std::visit(
        [this](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ReceiverSessionEvent::Paired>) {
                handlePaired(value);
            } else if constexpr (std::is_same_v<T, ReceiverSessionEvent::Input>) {
                if (sessionAuthorizations_.contains(value.id)) {
                    handleInput(value.message);
                    pointerPermission_.authorizedInputDidArrive();
                }
            } else if constexpr (std::is_same_v<T, ReceiverSessionEvent::ReleaseHeldButton>) {
                // Released even for a displaced session, so no button stays stuck.
                handleInput(value.message);
            } else {
                handleEnded(value);
            }
        },
        event.value);
}

void ReceiverService::handlePaired(const ReceiverSessionEvent::Paired& paired) {
    const auto record = recordForToken(paired.token);
    if (!record) {
        closeSessions({paired.id});
        return;
    }
    closeSessions(sessionAuthorizations_.authorize(paired.id, paired.token));
    if (inputEventCount_ != 0) {
        inputEventCount_ = 0;
        notify(Property::inputEventCount);
    }
    if (hasListener()) {  // while nothing listens the failure stays shown, the device after it
        setStatus(Status::connected(record->id, record->name));
    }
    pointerPermission_.controllerDidAuthenticate();
    observers_.tell([&](auto& observer) {
        observer.receiverServiceSessionDidAuthenticate(paired.peer, paired.handshakeSeconds);
    });
}

void ReceiverService::showAuthorizedDevice() {
    const auto token = sessionAuthorizations_.authorizedToken();
    const auto record = token ? recordForToken(*token) : std::nullopt;
    setStatus(record ? Status::connected(record->id, record->name) : Status::waiting());
}

void ReceiverService::handleEnded(const ReceiverSessionEvent::Ended& ended) {
    const auto ending = sessions_.find(ended.id);
    if (ending != sessions_.end() && !ended.wasAuthorized) {
        eviction_.recordFailure(ending->second->peerAddress(), ports_.scheduler.now());
    }
    sessions_.erase(ended.id);
    sessionAuthorizations_.removeSession(ended.id);
    if (ended.wasAuthorized) {
        // Only an authorised session's input reaches the cursor, and a session is displaced
        // before its successor sends any: whatever is still pressed was pressed by this one.
        releasePressedButtons();
    }
    const bool receiversFailure = unstoredPairings_.erase(ended.id) > 0;
    if (ended.failedPairingAttempt && !receiversFailure && isPairingWindowOpen()) {
        nativePairingLimiter_.recordFailure(ports_.scheduler.now());
        if (!nativePairingLimiter_.allowsAttempt(ports_.scheduler.now())) {
            closePairingWindow(true);
            observers_.tell([&](auto& observer) {
                observer.receiverServicePairingWindowDidCloseAfterFailedAttempts();
            });
        }
    }
    observers_.tell([&](auto& observer) {
        // Refused for the receiver's own failure, already told: not a wrong PIN.
        observer.receiverServiceSessionDidEnd(
            receiversFailure ? SessionEndReason::closedByReceiver : ended.reason,
            ended.wasAuthorized, ended.peer);
    });
    // Waiting means listening: while nothing listens the status keeps saying why, and after a
    // device that could not be stored it keeps saying that.
    if (sessionAuthorizations_.isEmpty() && hasListener() && !receiversFailure) {
        setStatus(Status::waiting());
    }
}

void ReceiverService::closeSessions(const std::vector<SessionID>& ids) {
    // Closing re-enters handleSessionEvent and changes the maps, so collect first.
    std::vector<std::shared_ptr<ReceiverSession>> toClose;
    // IDs that have already left sessions_ are skipped. The collected pointers keep each session
    // alive through close(), even though its Ended event erases the map entry.
    for (const auto id : ids) {
        if (auto it = sessions_.find(id); it != sessions_.end()) {
            toClose.push_back(it->second);
        }
    }
    for (const auto& session : toClose) {
        session->close();
    }
}

void ReceiverService::closeAllSessions() {
    // A plain loop: clang 14 cannot take views::keys of this map with libstdc++ 12's ranges.
    std::vector<SessionID> all;
    // The IDs are copied out because closing a session erases from the map being walked.
    for (const auto& [id, session] : sessions_) {
        all.push_back(id);
    }
    closeSessions(all);
}

void ReceiverService::handleInput(const InputMessage& message) {
    ++inputEventCount_;
    notify(Property::inputEventCount);
    if (pointerPermission_.isGranted()) {
        cursor_.handle(message, invertIncomingScrolling_);
    }
}

// Pairing window and PIN

bool ReceiverService::openPairingWindow() {
    assert(ports_.scheduler.isMainThread());
    if (!keyringReadable()) {
        return false;  // a store that cannot be read could not keep the device either
    }
    const auto now = ports_.scheduler.now();
    if (!connectionPIN_ || !ConnectionPINPolicy::isAcceptable(*connectionPIN_)) {
        setPairingWindow({});
        return false;
    }
    const auto endsAt = now + pairingWindowDuration;
    setPairingWindow({endsAt});
    pairingWindowTask_ =
        ports_.scheduler.runAfter(pairingWindowDuration, [weak = weak_from_this(), endsAt] {
            auto self = weak.lock();
            if (self && self->pairingWindow_.endsAt == endsAt) {
                self->closePairingWindow(true);
            }
        });
    nativePairingLimiter_ = WebPairingAttemptLimiter{};
    restartListener();
    return true;
}

void ReceiverService::closePairingWindow(bool restartingListener) {
    assert(ports_.scheduler.isMainThread());
    // Asks whether an end was set, not whether the window is still open: when the timer fires the
    // end has passed and isOpen is already false, yet the listener still carries the PIN's key and
    // has to be replaced.
    const bool wasSet = pairingWindow_.endsAt.has_value();
    setPairingWindow({});
    pairingWindowTask_.reset();
    if (restartingListener && wasSet) {
        restartListener();
    }
}

bool ReceiverService::saveConnectionPIN(const std::string& pin) {
    assert(ports_.scheduler.isMainThread());
    // A PIN that could not be read is not replaced: the user would lose it unseen.
    if (!keyringReadable() || !connectionPINStore_.save(pin)) {
        return false;
    }
    if (connectionPIN_ != pin) {
        connectionPIN_ = pin;
        notify(Property::connectionPIN);
    }
    closePairingWindow(false);
    nativePairingLimiter_ = WebPairingAttemptLimiter{};
    restartListener();
    return true;
}

void ReceiverService::shutDown() {
    assert(ports_.scheduler.isMainThread());
    closePairingWindow(false);
    listener_->stop();
    closeAllSessions();
    releasePressedButtons();
}

void ReceiverService::releasePressedButtons() {
    // The session's own release covers one button; a controller may have pressed two. Its
    // scroll ends with it too.
    if (pointerPermission_.isGranted()) {
        cursor_.endSession();
    }
}

// Forgetting

void ReceiverService::forgetDevice(const Uuid& id) {
    assert(ports_.scheduler.isMainThread());
    if (!keyringReadable()) {
        return;
    }
    const auto token = trustedDevices_.tokenForDeviceID(id);
    if (!token || !trustedDevices_.revokeDevice(id)) {
        return;
    }
    reloadTrustedDeviceRecords();
    closeSessions(sessionAuthorizations_.sessionIDs(*token));
    restartListener();
}

// A store that cannot be read is left as it is, and so is everything else: the listener, the
// sessions and the window.
void ReceiverService::forgetAllDevices() {
    assert(ports_.scheduler.isMainThread());
    if (!keyringReadable()) {
        return;
    }
    closePairingWindow(false);
    listener_->stop();
    closeAllSessions();
    sessions_.clear();
    sessionAuthorizations_.removeAll();
    nativePairingLimiter_ = WebPairingAttemptLimiter{};
    if (trustedDevices_.revokeAllDevices()) {
        if (!trustedDeviceRecords_.empty()) {
            trustedDeviceRecords_.clear();
            notify(Property::trustedDeviceRecords);
        }
        if (hasStarted_) {
            listener_->listen();
        }
        if (hasListener() || !hasStarted_) {
            setStatus(Status::waiting());
        }
    } else {
        reloadTrustedDeviceRecords();
        setStatus(Status::failed(forgetAllFailureMessage));
    }
}

}  // namespace nimbletrace
