// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/session/ReceiverSession.hpp"

#include <atomic>
#include <cassert>

#include "core/crypto/SecretErasure.hpp"
#include "core/protocol/NativeTLSConfiguration.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"

namespace nimbletrace {
namespace {

SessionID nextSessionID() {
    static std::atomic<SessionID> counter{0};
    return ++counter;
}

Bytes utf8Bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

}  // namespace

std::shared_ptr<ReceiverSession> ReceiverSession::create(
    std::shared_ptr<TransportConnection> connection, Scheduler& scheduler, Callbacks callbacks,
    bool countPreAuthorizationTransportFailures, double authenticationTimeout) {
    return std::shared_ptr<ReceiverSession>(
        new ReceiverSession(std::move(connection), scheduler, std::move(callbacks),
                            countPreAuthorizationTransportFailures, authenticationTimeout));
}

ReceiverSession::ReceiverSession(std::shared_ptr<TransportConnection> connection,
                                 Scheduler& scheduler, Callbacks callbacks,
                                 bool countPreAuthorizationTransportFailures,
                                 double authenticationTimeout)
    : id_(nextSessionID()),
      connection_(std::move(connection)),
      peerAddress_(connection_->peerAddress()),
      scheduler_(scheduler),
      callbacks_(std::move(callbacks)),
      authenticationTimeout_(authenticationTimeout),
      countPreAuthorizationTransportFailures_(countPreAuthorizationTransportFailures) {}

ReceiverSession::~ReceiverSession() {
    connection_->setStateHandler(nullptr);
}

void ReceiverSession::start() {
    assert(scheduler_.isMainThread());
    startedAt_ = scheduler_.now();
    scheduleAuthenticationTimeout();
    scheduleHandshakeDeadlines();
    connection_->setStateHandler(
        [weak = weak_from_this()](const TransportConnection::StateChange& change) {
            if (auto self = weak.lock()) {
                self->handleStateChange(change);
            }
        });
    connection_->start();
}

void ReceiverSession::close() {
    assert(scheduler_.isMainThread());
    auto keepAlive = shared_from_this();
    noteEndReason(SessionEndReason::closedByReceiver);
    connection_->cancel();
    finish();
}

void ReceiverSession::closeFor(SessionEndReason reason) {
    noteEndReason(reason);
    close();
}

void ReceiverSession::noteEndReason(SessionEndReason reason) {
    if (!endReason_) {
        endReason_ = reason;
    }
}

void ReceiverSession::finish() {
    assert(scheduler_.isMainThread());
    if (hasFinished_) {
        return;
    }
    // The service drops its reference while handling `ended`; stay alive until we return.
    auto keepAlive = shared_from_this();
    hasFinished_ = true;
    watchdogTask_.reset();
    authenticationTask_.reset();
    firstBytesTask_.reset();
    handshakeTask_.reset();
    stallMeter_.reset();
    if (auto button = heldMouseButton_.button) {
        heldMouseButton_.button.reset();
        InputMessage release;
        release.kind = InputMessage::Kind::mouseUp;
        release.button = *button;
        report({Event::ReleaseHeldButton{release}});
    }
    const bool failedAttempt = failedPairingAttempt_ && !authorized_;
    report({Event::Ended{id_, authorized_, failedAttempt,
                         endReason_.value_or(SessionEndReason::peerClosed),
                         connection_->peerDescription()}});
}

void ReceiverSession::handleStateChange(const TransportConnection::StateChange& change) {
    assert(scheduler_.isMainThread());
    auto keepAlive = shared_from_this();
    switch (change.state) {
        case TransportConnection::State::handshaking:
            firstBytesTask_.reset();
            break;
        case TransportConnection::State::ready:
            transportBecameReady_ = true;
            firstBytesTask_.reset();
            handshakeTask_.reset();
            handshakeSeconds_ = scheduler_.now() - startedAt_;
            receiveNext();
            break;
        case TransportConnection::State::cancelled:
            finish();
            break;
        case TransportConnection::State::failed:
            // A handshake with the wrong key fails before ready: during an open pairing
            // window that is a wrong PIN and counts as a failed attempt.
            if (!authorized_ && !transportBecameReady_ && countPreAuthorizationTransportFailures_) {
                failedPairingAttempt_ = true;
            }
            noteEndReason(transportBecameReady_ ? SessionEndReason::connectionFailed
                                                : handshakeFailureReason(change.offeredIdentity));
            finish();
            break;
    }
}

void ReceiverSession::receiveNext() {
    if (hasFinished_ || refused_) {
        return;
    }
    connection_->receive(maximumReceiveLength,
                         [weak = weak_from_this()](TransportConnection::Received received) {
                             if (auto self = weak.lock()) {
                                 self->handleReceive(received);
                             }
                             // Before authorisation a chunk may hold the PIN or a token.
                             if (received.content) {
                                 eraseSecret(*received.content);
                             }
                         });
}

void ReceiverSession::handleReceive(const TransportConnection::Received& received) {
    assert(scheduler_.isMainThread());
    auto keepAlive = shared_from_this();
    if (hasFinished_) {
        return;
    }
    if (received.content) {
        processIncoming(*received.content);
        if (hasFinished_) {
            return;
        }
    }
    if (received.isComplete || received.error) {
        // The stream is over either way; cancelling releases the connection at once.
        noteEndReason(received.error ? SessionEndReason::connectionFailed
                                     : SessionEndReason::peerClosed);
        connection_->cancel();
        finish();
        return;
    }
    receiveNext();
}

void ReceiverSession::processIncoming(const Bytes& chunk) {
    if (refused_) {
        return;
    }
    allowStallBacklog(scheduler_.now());
    if (framer_.processChunk(chunk, *this) == LineFramer::Verdict::close) {
        switch (framer_.breach().value_or(LineFramer::Breach::malformed)) {
            case LineFramer::Breach::bytes:
                closeFor(SessionEndReason::bytes);
                break;
            case LineFramer::Breach::rate:
                closeFor(SessionEndReason::rate);
                break;
            case LineFramer::Breach::malformed:
                closeFor(SessionEndReason::malformed);
                break;
        }
    }
}

WallInstant ReceiverSession::now() {
    return scheduler_.now();
}

bool ReceiverSession::handleMessage(InputMessage message) {
    if (authorized_) {
        handleAuthorizedMessage(message);
    } else {
        handleAuthenticationMessage(message);
    }
    message.eraseSecrets();
    return !hasFinished_ && !refused_;
}

void ReceiverSession::handleAuthenticationMessage(const InputMessage& message) {
    switch (message.kind) {
        case InputMessage::Kind::pair:
            handlePair(message);
            break;
        case InputMessage::Kind::resume:
            handleResume(message);
            break;
        default:
            refuse(SessionEndReason::malformed);
            break;
    }
}

void ReceiverSession::handlePair(const InputMessage& message) {
    failedPairingAttempt_ = true;
    if (!message.code || !ConnectionPINPolicy::isAcceptable(*message.code)) {
        refuse(SessionEndReason::pairingRefused);
        return;
    }
    const auto token =
        callbacks_.pairWithCode
            ? callbacks_.pairWithCode(*message.code, message.deviceID, message.deviceName)
            : std::nullopt;
    if (!token || hasFinished_) {
        refuse(SessionEndReason::pairingRefused);
        return;
    }
    failedPairingAttempt_ = false;
    becomeAuthorized();
    sendReply("paired:" + *token + "\n", nullptr);
    report({Event::Paired{id_, *token, connection_->peerDescription(), handshakeSeconds_}});
}

void ReceiverSession::handleResume(const InputMessage& message) {
    const bool accepted =
        message.token && callbacks_.resumeToken &&
        callbacks_.resumeToken(*message.token, message.deviceID, message.deviceName);
    if (!accepted) {
        refused_ = true;
        noteEndReason(SessionEndReason::resumeRefused);
        sendReply("pair\n", [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->close();
            }
        });
        return;
    }
    if (hasFinished_) {
        return;
    }
    becomeAuthorized();
    sendReply("ok\n", nullptr);
    report({Event::Paired{id_, *message.token, connection_->peerDescription(), handshakeSeconds_}});
}

void ReceiverSession::handleAuthorizedMessage(const InputMessage& message) {
    restartWatchdog();
    if (!inputRateLimiter_.recordMessage(scheduler_.now())) {
        closeFor(SessionEndReason::rate);
        return;
    }
    if (!message.isValidInput()) {
        closeFor(SessionEndReason::malformed);
        return;
    }
    if (message.kind == InputMessage::Kind::heartbeat) {
        return;
    }
    if (stallMeter_) {
        stallMeter_->noteInput();
    }
    switch (message.kind) {
        case InputMessage::Kind::mouseDown:
            heldMouseButton_.button = message.button;
            break;
        case InputMessage::Kind::mouseUp:
            heldMouseButton_.button.reset();
            break;
        default:
            break;
    }
    report({Event::Input{id_, message}});
}

void ReceiverSession::becomeAuthorized() {
    authorized_ = true;
    authenticationTask_.reset();
    restartWatchdog();
    stallMeter_ = std::make_unique<MainThreadStallMeter>(scheduler_);
}

// While the receiver's main thread was held, nothing read the controller's messages; they wait in
// the socket and are read at once when it runs again. Counted when read, a controller within
// its budgets would be charged the stall's seconds in one window, so the limiters let through
// what such a controller could have sent over the stall, over the check interval before it
// (when it may have begun unseen) and over one window more (how the controller's own seconds
// fall across the receiver's windows). It lasts two windows after the stall: the backlog opens a
// window of its own a moment after the stall's end, and that whole window must have it.
void ReceiverSession::allowStallBacklog(WallInstant now) {
    const auto stall = stallMeter_ ? stallMeter_->lastStall() : std::nullopt;
    if (!stall) {
        return;
    }
    const ReceiverStall backlog{
        stall->lastRanAt,
        stall->seconds + MainThreadStallMeter::checkInterval + InputRateLimiter::windowLength,
        stall->endedAt + 2 * InputRateLimiter::windowLength};
    inputRateLimiter_.allowBacklog(backlog, now);
    framer_.allowBacklog(backlog, now);
}

void ReceiverSession::refuse(SessionEndReason reason) {
    // Only the transport stops here; the session finishes when it reports the cancellation.
    noteEndReason(reason);
    refused_ = true;
    connection_->cancel();
}

void ReceiverSession::restartWatchdog() {
    if (watchdogTask_) {
        watchdogTask_->restart(watchdogTimeout);
        return;
    }
    watchdogTask_ = scheduler_.runAfter(watchdogTimeout, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->closeFor(SessionEndReason::watchdog);
        }
    });
}

void ReceiverSession::scheduleAuthenticationTimeout() {
    authenticationTask_ = scheduler_.runAfter(authenticationTimeout_, [weak = weak_from_this()] {
        if (auto self = weak.lock(); self && !self->authorized_) {
            self->closeFor(SessionEndReason::authenticationTimeout);
        }
    });
}

// Closing for lack of progress is the receiver's own decision, not a guess at the PIN: it
// sets no failed pairing attempt (a peer that stalls learns nothing about the key).
void ReceiverSession::scheduleHandshakeDeadlines() {
    auto closeUnlessReady = [weak = weak_from_this()] {
        if (auto self = weak.lock(); self && !self->transportBecameReady_) {
            self->closeFor(SessionEndReason::handshakeTimeout);
        }
    };
    firstBytesTask_ = scheduler_.runAfter(firstBytesTimeout, closeUnlessReady);
    handshakeTask_ = scheduler_.runAfter(handshakeTimeout, closeUnlessReady);
}

SessionEndReason ReceiverSession::handshakeFailureReason(const std::string& offeredIdentity) const {
    // A wrong PIN fails the handshake with the pairing identity, and so does any PIN while no
    // pairing window is open; an unknown or forgotten token fails it with a trust identity.
    const auto kind = NativeTLSConfiguration::kindOfIdentity(offeredIdentity);
    if (!kind) {
        return SessionEndReason::handshakeFailed;
    }
    return *kind == NativeTLSConfiguration::Credential::Kind::pairingCode
               ? SessionEndReason::pairingRefused
               : SessionEndReason::resumeRefused;
}

void ReceiverSession::sendReply(const std::string& text, std::function<void()> completion) {
    connection_->send(utf8Bytes(text), std::move(completion));
}

// Handlers run synchronously and may drop the last outside reference, hence the keepAlive copies
// further up the stack.
void ReceiverSession::report(Event event) {
    if (callbacks_.onEvent) {
        callbacks_.onEvent(event);
    }
}

}  // namespace nimbletrace
