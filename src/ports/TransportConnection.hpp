// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "ports/Bytes.hpp"

namespace nimbletrace {

/// One accepted, TLS-secured controller connection. Every handler and completion is called on
/// the main thread (the adapter posts through the Scheduler); methods are called there too.
class TransportConnection {
  public:
    /// handshaking: the peer's first bytes arrived and its TLS handshake is under way (at
    /// most once, before ready or failed); ready: the handshake succeeded.
    enum class State { handshaking, ready, failed, cancelled };

    struct StateChange {
        State state;
        std::string errorText;  // failed only: what went wrong, for people
    };

    struct Received {
        std::optional<Bytes> content;      // nothing when no bytes came with this completion
        bool isComplete = false;           // the peer ended its stream
        std::optional<std::string> error;  // the receive failed
    };

    virtual ~TransportConnection() = default;

    /// A failed handshake arrives as failed before ready; cancel() leads to cancelled.
    virtual void setStateHandler(std::function<void(const StateChange&)> handler) = 0;

    /// Starts the handshake.
    virtual void start() = 0;

    /// Receives at least one and at most `maximum` bytes; completion is called once.
    virtual void receive(std::size_t maximum, std::function<void(Received)> completion) = 0;

    /// Sends bytes; completion (if any) is called once when done, successful or not.
    virtual void send(Bytes content, std::function<void()> completion) = 0;

    /// The peer's address and port, as text.
    virtual std::string peerDescription() const = 0;

    /// The peer's address without its port, as a key that only compares: two connections
    /// from the same address have equal keys, whatever port or address family they used.
    virtual std::string peerAddress() const = 0;

    /// Closes the connection; the state handler then reports cancelled (once).
    virtual void cancel() = 0;
};

}  // namespace nimbletrace
