// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/ReceiverListener.hpp"

#include <algorithm>
#include <cassert>

#include "core/crypto/SecretErasure.hpp"

namespace nimbletrace {

// Runs one transport listener through build, start, failure and retry, and passes its events to a
// weakly held owner. build() asks the owner for keys, creates the listener and starts it;
// advertising waits until the transport reports ready. Failures, whether in building or later, go
// through failed(), which tears down and schedules retry(). Each listener gets a generation number
// that its callbacks carry, so reports from a replaced one are recognised and dropped.
std::shared_ptr<ReceiverListener> ReceiverListener::create(Ports ports,
                                                           std::weak_ptr<Owner> owner) {
    std::shared_ptr<ReceiverListener> listener(
        new ReceiverListener(std::move(ports), std::move(owner)));
    // This cannot move into the constructor: weak_from_this() yields an empty pointer until a
    // shared_ptr owns the object, and the handler would then never find it.
    listener->watchAdvertisingState();
    return listener;
}

ReceiverListener::ReceiverListener(Ports ports, std::weak_ptr<Owner> owner)
    : ports_(std::move(ports)), owner_(std::move(owner)) {}

ReceiverListener::~ReceiverListener() {
    ports_.advertiser.setStateHandler(nullptr);
    // The listener ends with the process; here only its callbacks are cut, so nothing reaches
    // an owner that is gone.
    if (listener_) {
        listener_->clearHandlers();
    }
}

void ReceiverListener::watchAdvertisingState() {
    ports_.advertiser.setStateHandler([weak = weak_from_this()](const AdvertisingState& state) {
        auto self = weak.lock();
        // A repeated report of the same state stops here, so the owner hears only of changes.
        if (!self || state == self->advertisingState_) {
            return;
        }
        self->advertisingState_ = state;
        if (auto owner = self->owner_.lock()) {
            owner->listenerAdvertisingDidChange();
        }
    });
}

std::string ReceiverListener::advertisingStateText() const {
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

void ReceiverListener::listen() {
    assert(ports_.scheduler.isMainThread());
    if (!listener_) {
        build();
    }
}

void ReceiverListener::rebuild() {
    assert(ports_.scheduler.isMainThread());
    tearDown();
    build();
}

void ReceiverListener::stop() {
    assert(ports_.scheduler.isMainThread());
    tearDown();
    setState({});
}

void ReceiverListener::setState(ReceiverListenerState state) {
    state_ = std::move(state);
    if (auto owner = owner_.lock()) {
        owner->listenerStateDidChange(state_);
    }
}

void ReceiverListener::build() {
    // A build started by listen() or rebuild() takes the place of a pending retry, so the two do
    // not both run.
    retryTask_.reset();
    auto owner = owner_.lock();
    auto keySet = owner ? owner->listenerKeySet() : std::nullopt;
    // An owner that is gone and an owner that cannot read its keys both arrive here as an empty
    // key set, and nothing is built.
    if (!keySet) {
        failed(secretsUnreadableMessage);
        return;
    }
    auto parameters = NativeTLSConfiguration::parameters(keySet->credentials);
    auto creation = ports_.transport.makeListener(parameters, ports_.port);
    for (auto& key : parameters.preSharedKeys) {
        eraseSecret(key.key);  // the listener holds its own copy, the one it needs
    }
    if (!creation.listener) {
        failed(creation.errorText + retryAdvice);
        return;
    }
    receiverID_ = std::move(keySet->receiverID);
    // The handlers capture this number by value. When a later build raises generation_ from 1 to
    // 2, a callback still carrying 1 no longer matches.
    const auto generation = ++generation_;
    auto weak = weak_from_this();
    creation.listener->setStateHandler(
        [weak, generation](const TransportListener::StateChange& change) {
            if (auto self = weak.lock()) {
                self->handleState(generation, change);
            }
        });
    creation.listener->setNewConnectionHandler(
        [weak, generation](std::shared_ptr<TransportConnection> connection) {
            if (auto self = weak.lock()) {
                self->handleNewConnection(generation, std::move(connection));
            } else {
                // With the receiver gone nobody will take the connection over, so it is closed
                // here rather than left open.
                connection->cancel();
            }
        });
    listener_ = std::move(creation.listener);
    // Assigned directly, not through setState(), so the owner is not told about starting. It comes
    // before start() so that it cannot overwrite a state reported from within that call.
    state_ = {ReceiverListenerState::Kind::starting, 0, {}};
    listener_->start();
}

void ReceiverListener::tearDown() {
    retryTask_.reset();
    if (listener_) {
        // Handlers go first, so that cancelling does not report back into an object halfway
        // through its teardown.
        listener_->clearHandlers();
        listener_->cancel();
        listener_.reset();
        ports_.advertiser.withdraw();
    }
}

// Nothing listens after a failure, so the state says failed until a retry listens; a rebuild
// for another reason tries at once.
void ReceiverListener::failed(const std::string& message) {
    tearDown();
    // The owner is told after the teardown and before the retry is scheduled, so during this call
    // it already finds no listener in place.
    setState({ReceiverListenerState::Kind::failed, 0, message});
    const double delay = nextRetryDelay_;
    // The delay used now is the old value, and the doubled one is kept for next time: successive
    // failures wait 1, 2, 4, 8, 16, then 30 seconds, where the cap holds.
    nextRetryDelay_ = std::min(2 * delay, maximumRetryDelay);
    retryTask_ = ports_.scheduler.runAfter(delay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->retry();
        }
    });
}

void ReceiverListener::retry() {
    retryTask_.reset();
    // The owner may have had a listener built from inside the failure notice, before this task was
    // scheduled; that listener is kept.
    if (!listener_) {
        build();
    }
}

void ReceiverListener::handleState(std::uint64_t generation,
                                   const TransportListener::StateChange& change) {
    assert(ports_.scheduler.isMainThread());
    // A late report from a listener that has been replaced is ignored.
    if (!listener_ || generation != generation_) {
        return;
    }
    switch (change.state) {
        case TransportListener::State::failed:
            // A listener that stopped accepting is not left in place looking alive.
            failed(change.errorText + retryAdvice);
            break;
        case TransportListener::State::ready: {
            // Only a listener that really accepts resets the delay. One that is built but fails
            // before this point keeps lengthening it.
            nextRetryDelay_ = firstRetryDelay;
            // The port is read from the listener, not from ports_, because a configured 0 lets the
            // system choose and the advertisement needs the actual number.
            const auto port = listener_->port();
            ports_.advertiser.publish(
                {ports_.instanceName, serviceType, port, {{"id", receiverID_}}});
            setState({ReceiverListenerState::Kind::ready, port, {}});
            break;
        }
        case TransportListener::State::cancelled:
            break;
    }
}

void ReceiverListener::handleNewConnection(std::uint64_t generation,
                                           std::shared_ptr<TransportConnection> connection) {
    assert(ports_.scheduler.isMainThread());
    auto owner = owner_.lock();
    // The owner is locked once and held through the call below, so it cannot disappear between
    // this check and the handover.
    if (!listener_ || generation != generation_ || !owner) {
        connection->cancel();
        return;
    }
    owner->listenerDidAccept(std::move(connection));
}

}  // namespace nimbletrace
