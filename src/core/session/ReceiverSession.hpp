// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/protocol/InputMessage.hpp"
#include "core/protocol/InputRateLimiter.hpp"
#include "core/protocol/LineFramer.hpp"
#include "core/session/HeldMouseButton.hpp"
#include "core/session/MainThreadStallMeter.hpp"
#include "core/session/ReceiverSessionEvent.hpp"
#include "core/session/SessionID.hpp"
#include "ports/Scheduler.hpp"
#include "ports/TransportConnection.hpp"

namespace nimbletrace {

/// One accepted controller connection: frames and decodes its lines, insists on pair or resume
/// before any input, answers "ok", "pair" or "paired:<token>", ends silent or idle
/// connections, rate-limits and validates input, and reports what happened through events.
/// Main thread only; transport callbacks already arrive there and hold the session weakly.
class ReceiverSession : public std::enable_shared_from_this<ReceiverSession>,
                        private LineFramer::Handler {
  public:
    using Event = ReceiverSessionEvent;
    using OptionalText = std::optional<std::string>;
    using ResumeToken = std::function<bool(const std::string& token, const OptionalText& deviceID,
                                           const OptionalText& deviceName)>;
    using PairWithCode = std::function<OptionalText(
        const std::string& code, const OptionalText& deviceID, const OptionalText& deviceName)>;
    using OnEvent = std::function<void(const Event&)>;

    static constexpr double defaultAuthenticationTimeout = 15.0;
    /// A connection slot is for a controller: a peer that has not begun its TLS handshake
    /// this long after start, or not finished it, is closed.
    static constexpr double firstBytesTimeout = 3.0;
    static constexpr double handshakeTimeout = 10.0;
    static constexpr double watchdogTimeout = 10.0;
    static constexpr std::size_t maximumReceiveLength = 65536;

    struct Callbacks {
        ResumeToken resumeToken;
        PairWithCode pairWithCode;
        OnEvent onEvent;
    };

    static std::shared_ptr<ReceiverSession> create(
        std::shared_ptr<TransportConnection> connection, Scheduler& scheduler, Callbacks callbacks,
        bool countPreAuthorizationTransportFailures,
        double authenticationTimeout = defaultAuthenticationTimeout);

    ~ReceiverSession() override;
    ReceiverSession(const ReceiverSession&) = delete;
    ReceiverSession& operator=(const ReceiverSession&) = delete;

    SessionID id() const { return id_; }
    bool authorized() const { return authorized_; }
    /// Whether the TLS handshake completed (the peer holds a key the listener accepts) and
    /// the peer's pair or resume has not been refused.
    bool heldAKey() const { return transportBecameReady_ && !refused_; }
    /// The connection's peer address key, as the transport gave it at construction.
    const std::string& peerAddress() const { return peerAddress_; }
    bool hasFinished() const { return hasFinished_; }
    /// Bytes received but not yet consumed as lines.
    std::size_t bufferedByteCount() const { return framer_.bufferedByteCount(); }

    /// Starts the authentication timeout and the connection.
    void start();

    /// Cancels the connection, then finishes: for the receiver's own reasons (another device
    /// took over, the device was forgotten) unless the session already had one.
    void close();

    /// Ends the session once: releases a held button, then reports `ended`.
    void finish();

  private:
    ReceiverSession(std::shared_ptr<TransportConnection> connection, Scheduler& scheduler,
                    Callbacks callbacks, bool countPreAuthorizationTransportFailures,
                    double authenticationTimeout);

    void handleStateChange(const TransportConnection::StateChange& change);
    void receiveNext();
    void handleReceive(const TransportConnection::Received& received);
    void processIncoming(const Bytes& chunk);
    void handleAuthenticationMessage(const InputMessage& message);
    void handlePair(const InputMessage& message);
    void handleResume(const InputMessage& message);
    void handleAuthorizedMessage(const InputMessage& message);
    void becomeAuthorized();
    void allowStallBacklog(WallInstant now);
    void refuse(SessionEndReason reason);
    /// Closes for a rule the session itself enforces; the first reason given is the one told.
    void closeFor(SessionEndReason reason);
    void noteEndReason(SessionEndReason reason);
    SessionEndReason handshakeFailureReason(const std::string& offeredIdentity) const;
    void restartWatchdog();
    void scheduleAuthenticationTimeout();
    void scheduleHandshakeDeadlines();
    void sendReply(const std::string& text, std::function<void()> completion);
    void report(Event event);

    // LineFramer::Handler
    WallInstant now() override;
    bool isAuthorized() override { return authorized_; }
    bool handleMessage(InputMessage message) override;

    const SessionID id_;
    std::shared_ptr<TransportConnection> connection_;
    const std::string peerAddress_;
    Scheduler& scheduler_;
    Callbacks callbacks_;
    const double authenticationTimeout_;
    const bool countPreAuthorizationTransportFailures_;
    LineFramer framer_;
    bool authorized_ = false;
    bool transportBecameReady_ = false;
    std::unique_ptr<CancellableTask> watchdogTask_;
    std::unique_ptr<CancellableTask> authenticationTask_;
    std::unique_ptr<CancellableTask> firstBytesTask_;  // until the handshake begins
    std::unique_ptr<CancellableTask> handshakeTask_;   // until the transport is ready
    bool hasFinished_ = false;
    std::optional<SessionEndReason> endReason_;
    WallInstant startedAt_;
    double handshakeSeconds_ = 0;
    bool failedPairingAttempt_ = false;
    // Set once an authentication message is refused: the connection is going away, so the
    // lines behind the refused one are not examined.
    bool refused_ = false;
    HeldMouseButton heldMouseButton_;
    InputRateLimiter inputRateLimiter_;
    std::unique_ptr<MainThreadStallMeter> stallMeter_;  // while authorised
};

}  // namespace nimbletrace
