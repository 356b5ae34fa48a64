// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ports/Scheduler.hpp"
#include "ports/ServiceAdvertiser.hpp"

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiThreadedPoll;
struct AvahiTimeout;

namespace nimbletrace {

/// DNS-SD advertisement through the Avahi daemon, in the default domain.
///
/// Threading: Avahi runs on its own thread (an AvahiThreadedPoll). publish() and withdraw()
/// may be called from any thread but that one; they take the poll's lock, under which
/// Avahi's own callbacks also run, so all state here is guarded by that one lock. State changes
/// reach the main thread only as tasks posted to the scheduler.
///
/// It follows the daemon: without a system bus or an Avahi daemon nothing is advertised and
/// nothing fails; when the daemon appears, starts again or restarts, the wanted advertisement
/// is registered anew. A name taken by another service gets Avahi's alternative name.
class AvahiServiceAdvertiser final : public ServiceAdvertiser {
  public:
    /// `scheduler` carries the state changes to the main thread; without one none is told.
    explicit AvahiServiceAdvertiser(Scheduler* scheduler = nullptr);
    ~AvahiServiceAdvertiser() override;
    AvahiServiceAdvertiser(const AvahiServiceAdvertiser&) = delete;
    AvahiServiceAdvertiser& operator=(const AvahiServiceAdvertiser&) = delete;

    void publish(const ServiceAdvertisement& advertisement) override;
    void withdraw() override;
    void setStateHandler(std::function<void(const AdvertisingState&)> handler) override;

  private:
    struct Callbacks;  // Avahi's callbacks, with its exact signatures

    // All below run on the Avahi thread or under its lock.
    void clientChanged(AvahiClient* client, int state);
    void groupChanged(AvahiEntryGroup* group, int state);
    void retryNow();

    void connect();
    void reconnectLater();
    void dropClient();
    void registerService();
    void takeAlternativeName();
    void report(AdvertisingState state);

    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    AvahiTimeout* retry_ = nullptr;
    std::optional<ServiceAdvertisement> wanted_;
    std::string currentName_;  // the wanted name, or Avahi's alternative after a collision

    using StateHandler = std::function<void(const AdvertisingState&)>;
    Scheduler* scheduler_;
    // Shared with the tasks posted to the main thread, which hold it weakly: a task that
    // arrives after this advertiser is gone finds nothing to call.
    std::shared_ptr<StateHandler> stateHandler_ = std::make_shared<StateHandler>();
    AdvertisingState reported_;
};

}  // namespace nimbletrace
