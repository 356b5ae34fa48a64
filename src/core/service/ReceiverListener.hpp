// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/NativeTLSConfiguration.hpp"
#include "ports/Scheduler.hpp"
#include "ports/ServiceAdvertiser.hpp"
#include "ports/TransportListener.hpp"

namespace nimbletrace {

/// What a listener is built from: the keys it accepts and the receiver identity it is
/// advertised with, which controllers match against the keys they hold.
struct ReceiverListenerKeySet {
    std::vector<NativeTLSConfiguration::Credential> credentials;
    std::string receiverID;
};

/// Where the receiver's listener is: nothing asked yet or stopped, built and waiting for the
/// transport to say it accepts, accepting on `port` (and advertised), or not listening
/// because of `message` with a retry pending.
struct ReceiverListenerState {
    enum class Kind { stopped, starting, ready, failed };
    Kind kind = Kind::stopped;
    std::uint16_t port = 0;  // ready only
    std::string message;     // failed only
    bool operator==(const ReceiverListenerState&) const = default;
};

/// The receiver's one listener: builds it from the key set its owner gives, advertises it once
/// it accepts, rebuilds it when told the key set changed, and retries a listener that could
/// not be built or stopped accepting, with a doubling delay. Main thread only.
class ReceiverListener : public std::enable_shared_from_this<ReceiverListener> {
  public:
    static constexpr const char* serviceType = "_nimbletrace._tcp";
    /// The key set could not be read (a locked keyring, a store that times out): a listener
    /// built without it would refuse every trusted device.
    static constexpr const char* secretsUnreadableMessage =
        "Nimbletrace Receiver could not read its keyring. Unlock it; the receiver tries again "
        "by itself.";
    /// Said after a listener that could not be made or stopped accepting, whose own text names
    /// the cause (a port another program holds, most often).
    static constexpr const char* retryAdvice =
        " The receiver tries again by itself; free the port, or choose another with "
        "nimbletrace-receiver set-port.";
    /// A listener that could not be built is tried again after this many seconds, doubling up
    /// to the maximum, until one listens: a store that unlocks or a port that is freed later is
    /// found without a restart, and a lasting fault costs one attempt every half minute.
    static constexpr double firstRetryDelay = 1.0;
    static constexpr double maximumRetryDelay = 30.0;

    struct Ports {
        Scheduler& scheduler;
        Transport& transport;
        ServiceAdvertiser& advertiser;
        std::string instanceName;  // the computer's name, as advertised
        std::uint16_t port = 0;    // 0: the system chooses
    };

    /// Whom the listener asks for its keys and tells what happens; held weakly.
    class Owner {
      public:
        virtual ~Owner() = default;
        /// The keys to listen with now; nothing when they cannot be read.
        virtual std::optional<ReceiverListenerKeySet> listenerKeySet() = 0;
        virtual void listenerStateDidChange(const ReceiverListenerState& state) = 0;
        /// A connection the current listener accepted.
        virtual void listenerDidAccept(std::shared_ptr<TransportConnection> connection) = 0;
        /// What the advertiser reported changed advertisingState().
        virtual void listenerAdvertisingDidChange() = 0;
    };

    static std::shared_ptr<ReceiverListener> create(Ports ports, std::weak_ptr<Owner> owner);
    ~ReceiverListener();
    ReceiverListener(const ReceiverListener&) = delete;
    ReceiverListener& operator=(const ReceiverListener&) = delete;

    const ReceiverListenerState& state() const { return state_; }
    /// Whether a transport listener exists (built, ready or about to be).
    bool isListening() const { return listener_ != nullptr; }
    /// The port the current listener is bound to; 0 while nothing listens.
    std::uint16_t port() const { return listener_ ? listener_->port() : 0; }
    bool isRetryPending() const { return retryTask_ != nullptr; }
    /// Whether phones can find the listener by DNS-SD, as the advertiser last reported.
    const AdvertisingState& advertisingState() const { return advertisingState_; }
    /// "advertising <name>", "unavailable <reason>", or empty before anything is known.
    std::string advertisingStateText() const;

    /// Builds a listener unless one exists.
    void listen();
    /// The key set changed: the listener is replaced by one built from the new set.
    void rebuild();
    /// Stops listening and advertising; no retry follows.
    void stop();

  private:
    ReceiverListener(Ports ports, std::weak_ptr<Owner> owner);

    void build();
    void tearDown();
    void failed(const std::string& message);
    void retry();
    void handleState(std::uint64_t generation, const TransportListener::StateChange& change);
    void handleNewConnection(std::uint64_t generation,
                             std::shared_ptr<TransportConnection> connection);
    void setState(ReceiverListenerState state);
    void watchAdvertisingState();

    Ports ports_;
    std::weak_ptr<Owner> owner_;
    ReceiverListenerState state_;
    AdvertisingState advertisingState_;
    std::string receiverID_;
    std::unique_ptr<TransportListener> listener_;
    std::uint64_t generation_ = 0;
    std::unique_ptr<CancellableTask> retryTask_;
    double nextRetryDelay_ = firstRetryDelay;
};

}  // namespace nimbletrace
