// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ports/Bytes.hpp"
#include "ports/TransportConnection.hpp"

namespace nimbletrace {

/// One pre-shared key and the identity a client presents to select it.
struct PreSharedKey {
    Bytes identity;
    Bytes key;
    bool operator==(const PreSharedKey&) const = default;
};

/// What a listener is made from: the keys it accepts, in order. The suite, version and
/// disabled features are fixed by the transport.
struct TLSParameters {
    std::vector<PreSharedKey> preSharedKeys;
};

/// A TLS pre-shared-key listener. Handlers are called on the main thread; methods are called
/// there too.
class TransportListener {
  public:
    enum class State { ready, failed, cancelled };

    struct StateChange {
        State state;
        std::string errorText;  // failed only
    };

    virtual ~TransportListener() = default;

    virtual void setStateHandler(std::function<void(const StateChange&)> handler) = 0;
    virtual void setNewConnectionHandler(
        std::function<void(std::shared_ptr<TransportConnection>)> handler) = 0;

    /// Remove both handlers; after this the listener reports nothing more.
    virtual void clearHandlers() = 0;

    virtual void start() = 0;

    /// Stops accepting. Connections already handed over are not touched.
    virtual void cancel() = 0;

    /// The bound port, known once the listener exists.
    virtual std::uint16_t port() const = 0;
};

/// Creates listeners.
class Transport {
  public:
    struct Creation {
        std::unique_ptr<TransportListener> listener;  // nothing when creation failed
        std::string errorText;                        // why it failed, for people
    };

    virtual ~Transport() = default;

    /// A listener on all interfaces at `port` (0: the system chooses).
    virtual Creation makeListener(const TLSParameters& parameters, std::uint16_t port) = 0;
};

}  // namespace nimbletrace
