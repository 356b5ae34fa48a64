// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ports/TransportConnection.hpp"

namespace nimbletrace::testing {

/// A connection driven by the test: it reports states and delivers bytes when told, and
/// records what the session sent and whether it was cancelled.
class FakeTransportConnection : public TransportConnection {
  public:
    explicit FakeTransportConnection(std::string peer = "127.0.0.1:50000",
                                     std::string address = "127.0.0.1")
        : peer_(std::move(peer)), address_(std::move(address)) {}

    void setStateHandler(std::function<void(const StateChange&)> handler) override {
        stateHandler_ = std::move(handler);
    }
    void start() override { ++startCount; }
    void receive(std::size_t maximum, std::function<void(Received)> completion) override;
    void send(Bytes content, std::function<void()> completion) override;
    std::string peerDescription() const override { return peer_; }
    std::string peerAddress() const override { return address_; }

    /// Cancels like a real transport: the cancelled state is reported later, once.
    void cancel() override;

    // Driving the connection.
    void beginHandshake() { report({State::handshaking, {}}); }
    void becomeReady() { report({State::ready, {}}); }
    void fail(const std::string& text = "handshake failed") { report({State::failed, text}); }
    void deliverCancellation();
    /// Completes the pending receive with these bytes; false if nothing was waiting.
    bool deliver(const std::string& bytes);
    bool deliverEndOfStream();
    void completeSends();

    bool hasPendingReceive() const { return static_cast<bool>(pendingReceive_); }
    std::string sentText() const;

    int startCount = 0;
    int cancelCount = 0;
    std::size_t lastMaximumReceiveLength = 0;

  private:
    void report(const StateChange& change) {
        if (stateHandler_) {
            stateHandler_(change);
        }
    }

    std::string peer_;
    std::string address_;
    std::function<void(const StateChange&)> stateHandler_;
    std::function<void(Received)> pendingReceive_;
    std::vector<Bytes> sent_;
    std::vector<std::function<void()>> pendingSendCompletions_;
    bool cancellationReported_ = false;
};

}  // namespace nimbletrace::testing
