// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ports/TransportListener.hpp"

namespace nimbletrace::testing {

class FakeTransport;

/// A listener the test drives: it reports states and hands over connections when told.
class FakeTransportListener : public TransportListener {
  public:
    FakeTransportListener(FakeTransport& owner, TLSParameters madeWith, std::uint16_t port)
        : parameters(std::move(madeWith)), owner_(owner), port_(port) {}
    ~FakeTransportListener() override;

    void setStateHandler(std::function<void(const StateChange&)> handler) override {
        stateHandler_ = std::move(handler);
    }
    void setNewConnectionHandler(
        std::function<void(std::shared_ptr<TransportConnection>)> handler) override {
        connectionHandler_ = std::move(handler);
    }
    void clearHandlers() override {
        stateHandler_ = nullptr;
        connectionHandler_ = nullptr;
    }
    void start() override { started = true; }
    void cancel() override { cancelled = true; }
    std::uint16_t port() const override { return port_; }

    void report(State state, const std::string& text = {}) {
        if (stateHandler_) {
            stateHandler_({state, text});
        }
    }
    void handOver(std::shared_ptr<TransportConnection> connection) {
        if (connectionHandler_) {
            connectionHandler_(std::move(connection));
        }
    }
    /// The handlers as they are now, as a late callback would still hold them.
    std::function<void(std::shared_ptr<TransportConnection>)> connectionHandler() const {
        return connectionHandler_;
    }

    TLSParameters parameters;
    bool started = false;
    bool cancelled = false;

  private:
    FakeTransport& owner_;
    std::uint16_t port_;
    std::function<void(const StateChange&)> stateHandler_;
    std::function<void(std::shared_ptr<TransportConnection>)> connectionHandler_;
};

/// Makes FakeTransportListeners and remembers each (the service owns them; the test peeks).
class FakeTransport : public Transport {
  public:
    Creation makeListener(const TLSParameters& parameters, std::uint16_t port) override;

    /// The newest listener still alive, if it is the newest made.
    FakeTransportListener* current() const { return live.empty() ? nullptr : live.back(); }

    std::vector<FakeTransportListener*> live;  // owned by whoever holds them
    int createdCount = 0;
    /// How many of the next creations fail, as a port another program holds makes them fail.
    int creationsToFail = 0;
    int failedCreationCount = 0;
    std::uint16_t nextPort = 40000;
};

}  // namespace nimbletrace::testing
