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
#include "core/crypto/SecretErasure.hpp"
#include "core/crypto/SecureRandom.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"

namespace nimbletrace {

using Property = ReceiverServiceObserver::Property;

std::shared_ptr<ReceiverService> ReceiverService::create(
    ReceiverServicePorts ports, ReceiverServiceConfiguration configuration) {
    std::shared_ptr<ReceiverService> service(
        new ReceiverService(std::move(ports), std::move(configuration)));
    service->watchPointerPermission();
    service->watchAdvertisingState();
    return service;
}

ReceiverService::ReceiverService(ReceiverServicePorts ports,
                                 ReceiverServiceConfiguration configuration)
    : ports_(std::move(ports)),
      configuration_(std::move(configuration)),
      hasAccessibilityPermission_(ports_.pointerPermission.isGranted()),
      pointerUnavailableReason_(hasAccessibilityPermission_
                                    ? std::string()
                                    : ports_.pointerPermission.unavailableReason()),
      cursor_(ports_.pointerSink),
      trustedDevices_(ports_.secretItems, configuration_.trustedDevices,
                      [&scheduler = ports_.scheduler] { return scheduler.now(); }),
      connectionPINStore_(ports_.secretItems, configuration_.pinService, configuration_.pinAccount),
      identityStore_(ports_.secretItems, configuration_.identityService,
                     configuration_.identityAccount) {
    if (!ports_.randomSource) {
        ports_.randomSource = fillSecureRandom;
    }
    loadSecrets();
    invertIncomingScrolling_ =
        ports_.preferences.boolValue(invertScrollingPreferenceKey).value_or(false);
}

ReceiverService::~ReceiverService() {
    ports_.pointerPermission.setChangeHandler(nullptr);
    ports_.advertiser.setStateHandler(nullptr);
    // Sessions and the listener end with the process; here only their callbacks are cut, so
    // nothing reaches a service that is gone.
    if (listener_) {
        listener_->clearHandlers();
    }
}

bool ReceiverService::isPairingWindowOpen() const {
    return pairingWindow_.isOpen(ports_.scheduler.now());
}

void ReceiverService::addObserver(ReceiverServiceObserver& observer) {
    assert(ports_.scheduler.isMainThread());
    observers_.push_back(&observer);
}

void ReceiverService::removeObserver(ReceiverServiceObserver& observer) {
    assert(ports_.scheduler.isMainThread());
    std::erase(observers_, &observer);
}

void ReceiverService::notify(Property property) {
    const auto observers = observers_;  // an observer may remove itself while told
    for (auto* observer : observers) {
        observer->receiverServiceDidChange(property);
    }
}

void ReceiverService::setStatus(Status status) {
    if (status_ != status) {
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

void ReceiverService::reloadTrustedDeviceRecords() {
    // Records that cannot be read now are not gone: the list keeps showing the last ones read.
    auto records = trustedDevices_.loadRecords();
    if (records.isReadable() && records.value() != trustedDeviceRecords_) {
        trustedDeviceRecords_ = std::move(records).value();
        notify(Property::trustedDeviceRecords);
    }
}

// Secrets

bool ReceiverService::loadSecrets() {
    // The identity is read first: when the store cannot be read nothing is made or written.
    StoreRead<std::string> identity = identityStore_.loadOrMake(ports_.randomSource);
    if (!identity.isReadable()) {
        return false;
    }
    StoreRead<std::optional<std::string>> pin = connectionPINStore_.read();
    StoreRead<std::vector<TrustedDeviceRecord>> records = trustedDevices_.loadRecords();
    if (!pin.isReadable() || !records.isReadable()) {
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
    return true;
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

std::string ReceiverService::pointerStateText() const {
    if (hasAccessibilityPermission_) {
        return "ready";
    }
    return pointerUnavailableReason_.empty() ? "unavailable"
                                             : "unavailable " + pointerUnavailableReason_;
}

void ReceiverService::readPointerPermission() {
    assert(ports_.scheduler.isMainThread());
    const bool granted = ports_.pointerPermission.isGranted();
    auto reason = granted ? std::string() : ports_.pointerPermission.unavailableReason();
    // A new reason is news too: the display came back without XTEST, the consent was revoked.
    if (granted != hasAccessibilityPermission_ || reason != pointerUnavailableReason_) {
        hasAccessibilityPermission_ = granted;
        pointerUnavailableReason_ = std::move(reason);
        notify(Property::hasAccessibilityPermission);
    }
}

// A desktop's consent can be given or withdrawn while nobody asks (a dialog answered later, a
// sharing session the desktop ends); the service reads it again whenever its backend says so.
void ReceiverService::watchPointerPermission() {
    ports_.pointerPermission.setChangeHandler([weak = weak_from_this()] {
        if (auto service = weak.lock()) {
            service->readPointerPermission();
        }
    });
}

std::string ReceiverService::advertisingStateText() const {
    switch (advertisingState_.kind) {
        case AdvertisingState::Kind::advertising:
            return "advertising " + advertisingState_.detail;
        case AdvertisingState::Kind::unavailable:
            return "unavailable " + advertisingState_.detail;
        case AdvertisingState::Kind::idle:
            break;
    }
    return {};
}

void ReceiverService::watchAdvertisingState() {
    ports_.advertiser.setStateHandler([weak = weak_from_this()](const AdvertisingState& state) {
        auto service = weak.lock();
        if (service && state != service->advertisingState_) {
            service->advertisingState_ = state;
            service->notify(Property::advertisingState);
        }
    });
}

void ReceiverService::requestAccessibilityPermission() {
    assert(ports_.scheduler.isMainThread());
    ports_.pointerPermission.request();
    readPointerPermission();
}

void ReceiverService::refreshAccessibilityPermission() {
    assert(ports_.scheduler.isMainThread());
    readPointerPermission();
}

// Start-up and the listener

void ReceiverService::start() {
    assert(ports_.scheduler.isMainThread());
    hasStarted_ = true;
    if (!listener_) {
        startListener();
    }
    readPointerPermission();
}

void ReceiverService::secretStoreMayBeReadable() {
    assert(ports_.scheduler.isMainThread());
    if (hasStarted_ && !secretsLoaded_) {
        start();
    }
}

std::optional<std::vector<NativeTLSConfiguration::Credential>>
ReceiverService::listenerCredentials() {
    const auto now = ports_.scheduler.now();
    // A listener built from tokens that could not be read would lock every device out.
    auto accepted = trustedDevices_.loadAcceptedTokens();
    if (!accepted.isReadable()) {
        return std::nullopt;
    }
    std::vector<NativeTLSConfiguration::Credential> credentials;
    if (pairingWindow_.isOpen(now) && connectionPIN_ &&
        ConnectionPINPolicy::isAcceptable(*connectionPIN_)) {
        credentials.push_back(NativeTLSConfiguration::Credential::pairingCode(*connectionPIN_));
    }
    auto tokens = std::move(accepted).value();
    tokens.merge(trustedDevices_.activeRevokedTokens(now));
    for (const auto& token : tokens) {
        credentials.push_back(NativeTLSConfiguration::Credential::trustedToken(token));
    }
    return credentials;
}

void ReceiverService::startListener() {
    listenerRetryTask_.reset();
    const auto credentials = secretsLoaded_ || loadSecrets() ? listenerCredentials() : std::nullopt;
    if (!credentials) {
        listenerFailed(secretsUnreadableMessage);
        return;
    }
    auto parameters = NativeTLSConfiguration::parameters(*credentials);
    auto creation = ports_.transport.makeListener(parameters, configuration_.listenerPort);
    for (auto& key : parameters.preSharedKeys) {
        eraseSecret(key.key);  // the listener holds its own copy, the one it needs
    }
    if (!creation.listener) {
        listenerFailed(creation.errorText + listenerRetryAdvice);
        return;
    }
    const auto generation = ++listenerGeneration_;
    auto weak = weak_from_this();
    creation.listener->setStateHandler(
        [weak, generation](const TransportListener::StateChange& change) {
            if (auto self = weak.lock()) {
                self->handleListenerState(generation, change);
            }
        });
    creation.listener->setNewConnectionHandler(
        [weak, generation](std::shared_ptr<TransportConnection> connection) {
            if (auto self = weak.lock()) {
                self->handleNewConnection(generation, std::move(connection));
            } else {
                connection->cancel();
            }
        });
    listener_ = std::move(creation.listener);
    listener_->start();
}

void ReceiverService::tearDownListener() {
    listenerRetryTask_.reset();
    if (listener_) {
        listener_->clearHandlers();
        listener_->cancel();
        listener_.reset();
        ports_.advertiser.withdraw();
    }
}

// Nothing listens after a failure, so the status says failed (once: an unchanged status is not
// published again) until a retry listens; a rebuild for another reason tries at once.
void ReceiverService::listenerFailed(const std::string& message) {
    tearDownListener();
    setStatus(Status::failed(message));
    const double delay = nextListenerRetryDelay_;
    nextListenerRetryDelay_ = std::min(2 * delay, maximumListenerRetryDelay);
    listenerRetryTask_ = ports_.scheduler.runAfter(delay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->retryListener();
        }
    });
}

void ReceiverService::retryListener() {
    listenerRetryTask_.reset();
    if (hasStarted_ && !listener_) {
        startListener();
    }
}

void ReceiverService::restartListener() {
    tearDownListener();
    if (hasStarted_) {
        startListener();
    }
}

void ReceiverService::handleListenerState(std::uint64_t generation,
                                          const TransportListener::StateChange& change) {
    assert(ports_.scheduler.isMainThread());
    // A late report from a listener that has been replaced is ignored.
    if (!listener_ || generation != listenerGeneration_) {
        return;
    }
    switch (change.state) {
        case TransportListener::State::failed:
            // A listener that stopped accepting is not left in place looking alive.
            listenerFailed(change.errorText + listenerRetryAdvice);
            break;
        case TransportListener::State::ready: {
            nextListenerRetryDelay_ = firstListenerRetryDelay;
            const auto port = listener_->port();
            ports_.advertiser.publish(
                {ports_.instanceName, serviceType, port, {{"id", receiverID_}}});
            if (sessionAuthorizations_.isEmpty()) {
                setStatus(Status::waiting());
            } else if (status_.kind == Status::Kind::failed) {
                // The failure is over; a controller that stayed connected through it is shown.
                showAuthorizedDevice();
            }
            for (auto* observer : std::vector(observers_)) {
                observer->receiverServiceListenerDidBecomeReady(port);
            }
            break;
        }
        case TransportListener::State::cancelled:
            break;
    }
}

void ReceiverService::handleNewConnection(std::uint64_t generation,
                                          std::shared_ptr<TransportConnection> connection) {
    assert(ports_.scheduler.isMainThread());
    if (!listener_ || generation != listenerGeneration_) {
        connection->cancel();
        return;
    }
    accept(std::move(connection));
}

// Sessions

// A full registry makes room by closing a session that has not authenticated, taken from the
// address that holds the most of them, so that one address flooding the listener only ever
// displaces its own connections; an authorised controller is never closed for a newcomer.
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
    ReceiverSession::Callbacks callbacks{
        [weak](const std::string& token, const auto& deviceID, const auto& deviceName) {
            auto self = weak.lock();
            return self && self->resumeTrustedDevice(token, deviceID, deviceName);
        },
        [weak](const std::string& code, const auto& deviceID,
               const auto& deviceName) -> std::optional<std::string> {
            auto self = weak.lock();
            return self ? self->pairDevice(code, deviceID, deviceName) : std::nullopt;
        },
        [weak](const ReceiverSessionEvent& event) {
            if (auto self = weak.lock()) {
                self->handleSessionEvent(event);
            }
        },
    };
    auto session = ReceiverSession::create(std::move(connection), ports_.scheduler,
                                           std::move(callbacks), windowOpen);
    sessions_.emplace(session->id(), session);
    session->start();
}

std::optional<SessionID> ReceiverService::sessionToEvict() const {
    struct Unauthorized {
        std::size_t count = 0;
        SessionID oldest = 0;
    };
    std::map<std::string, Unauthorized> byAddress;
    // Session identities grow with every session made: the map runs from oldest to newest.
    for (const auto& [id, session] : sessions_) {
        if (session->authorized()) {
            continue;
        }
        auto& entry = byAddress[session->peerAddress()];
        if (entry.count++ == 0) {
            entry.oldest = id;
        }
    }
    // Between equally busy addresses, the one whose waiting session is older gives way.
    const auto givesWayLess = [](const auto& left, const auto& right) {
        const Unauthorized& a = left.second;
        const Unauthorized& b = right.second;
        return a.count != b.count ? a.count < b.count : a.oldest > b.oldest;
    };
    const auto most = std::max_element(byAddress.begin(), byAddress.end(), givesWayLess);
    if (most == byAddress.end()) {
        return std::nullopt;
    }
    return most->second.oldest;
}

bool ReceiverService::isAcceptedToken(const std::string& token) const {
    // Every accepted token is compared in full, so timing tells nothing about near misses.
    bool accepted = false;
    for (const auto& candidate : trustedDevices_.acceptedTokens()) {
        accepted = constantTimeEquals(candidate, token) || accepted;
    }
    return accepted;
}

bool ReceiverService::resumeTrustedDevice(const std::string& token,
                                          const std::optional<std::string>& deviceID,
                                          const std::optional<std::string>& deviceName) {
    assert(ports_.scheduler.isMainThread());
    const bool accepted = isAcceptedToken(token);
    if (accepted) {
        trustedDevices_.markSeen(token, deviceName, deviceID, ports_.scheduler.now());
        reloadTrustedDeviceRecords();
    }
    return accepted;
}

std::optional<std::string> ReceiverService::pairDevice(
    const std::string& code, const std::optional<std::string>& deviceID,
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
        return std::nullopt;
    }
    nativePairingLimiter_.recordSuccess(now);
    reloadTrustedDeviceRecords();
    if (previousToken && *previousToken != token) {
        closeSessions(sessionAuthorizations_.sessionIDs(*previousToken));
    }
    closePairingWindow(true);
    return token;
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
    const auto record = trustedDevices_.recordForToken(paired.token);
    if (!record) {
        closeSessions({paired.id});
        return;
    }
    closeSessions(sessionAuthorizations_.authorize(paired.id, paired.token));
    if (inputEventCount_ != 0) {
        inputEventCount_ = 0;
        notify(Property::inputEventCount);
    }
    if (listener_) {  // while nothing listens the failure stays shown, the device after it
        setStatus(Status::connected(record->id, record->name));
    }
    // Backends that cannot tell a lost display by themselves are asked again here, so the
    // pointer line tells a controller's user why its input would go nowhere.
    readPointerPermission();
    for (auto* observer : std::vector(observers_)) {
        observer->receiverServiceSessionDidAuthenticate(paired.peer, paired.handshakeSeconds);
    }
}

void ReceiverService::showAuthorizedDevice() {
    const auto token = sessionAuthorizations_.authorizedToken();
    const auto record = token ? trustedDevices_.recordForToken(*token) : std::nullopt;
    setStatus(record ? Status::connected(record->id, record->name) : Status::waiting());
}

void ReceiverService::handleEnded(const ReceiverSessionEvent::Ended& ended) {
    sessions_.erase(ended.id);
    sessionAuthorizations_.removeSession(ended.id);
    if (ended.wasAuthorized) {
        // Only an authorised session's input reaches the cursor, and a session is displaced
        // before its successor sends any: whatever is still pressed was pressed by this one.
        releasePressedButtons();
    }
    if (ended.failedPairingAttempt && isPairingWindowOpen()) {
        nativePairingLimiter_.recordFailure(ports_.scheduler.now());
        if (!nativePairingLimiter_.allowsAttempt(ports_.scheduler.now())) {
            closePairingWindow(true);
        }
    }
    for (auto* observer : std::vector(observers_)) {
        observer->receiverServiceSessionDidEnd(ended.reason, ended.wasAuthorized, ended.peer);
    }
    // Waiting means listening: while nothing listens the status keeps saying why.
    if (sessionAuthorizations_.isEmpty() && listener_) {
        setStatus(Status::waiting());
    }
}

void ReceiverService::closeSessions(const std::vector<SessionID>& ids) {
    // Closing re-enters handleSessionEvent and changes the maps, so collect first.
    std::vector<std::shared_ptr<ReceiverSession>> toClose;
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
    std::vector<SessionID> all;
    for (const auto& [id, session] : sessions_) {
        all.push_back(id);
    }
    closeSessions(all);
}

void ReceiverService::handleInput(const InputMessage& message) {
    ++inputEventCount_;
    notify(Property::inputEventCount);
    if (hasAccessibilityPermission_) {
        cursor_.handle(message, invertIncomingScrolling_);
    }
}

// Pairing window and PIN

bool ReceiverService::openPairingWindow() {
    assert(ports_.scheduler.isMainThread());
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
    if ((!secretsLoaded_ && !loadSecrets()) || !connectionPINStore_.save(pin)) {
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
    tearDownListener();
    closeAllSessions();
    releasePressedButtons();
}

void ReceiverService::releasePressedButtons() {
    // The session's own release covers one button; a controller may have pressed two.
    if (hasAccessibilityPermission_) {
        cursor_.releasePressedButtons();
    }
}

// Forgetting

void ReceiverService::forgetDevice(const Uuid& id) {
    assert(ports_.scheduler.isMainThread());
    const auto token = trustedDevices_.tokenForDeviceID(id);
    if (!token || !trustedDevices_.revokeDevice(id)) {
        return;
    }
    reloadTrustedDeviceRecords();
    closeSessions(sessionAuthorizations_.sessionIDs(*token));
    restartListener();
}

void ReceiverService::forgetAllDevices() {
    assert(ports_.scheduler.isMainThread());
    closePairingWindow(false);
    tearDownListener();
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
            startListener();
        }
        if (listener_ || !hasStarted_) {
            setStatus(Status::waiting());
        }
    } else {
        reloadTrustedDeviceRecords();
        setStatus(Status::failed(forgetAllFailureMessage));
    }
}

}  // namespace nimbletrace
