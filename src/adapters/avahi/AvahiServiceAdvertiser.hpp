// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>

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
/// Avahi's own callbacks also run, so all state here is guarded by that one lock. Nothing is
/// ever reported back.
///
/// It follows the daemon: without a system bus or an Avahi daemon nothing is advertised and
/// nothing fails; when the daemon appears, starts again or restarts, the wanted advertisement
/// is registered anew. A name taken by another service gets Avahi's alternative name.
class AvahiServiceAdvertiser final : public ServiceAdvertiser {
  public:
    AvahiServiceAdvertiser();
    ~AvahiServiceAdvertiser() override;
    AvahiServiceAdvertiser(const AvahiServiceAdvertiser&) = delete;
    AvahiServiceAdvertiser& operator=(const AvahiServiceAdvertiser&) = delete;

    void publish(const ServiceAdvertisement& advertisement) override;
    void withdraw() override;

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

    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    AvahiTimeout* retry_ = nullptr;
    std::optional<ServiceAdvertisement> wanted_;
    std::string currentName_;  // the wanted name, or Avahi's alternative after a collision
};

}  // namespace nimbletrace
