// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <vector>

#include "core/service/ReceiverService.hpp"

namespace nimbletrace::testing {

/// Reaches the service's internals for the few cases no public operation can arrange: an event
/// no real session would send at that moment, or a limiter state the public paths never leave
/// behind together with an open window.
class ReceiverServiceTestPeer {
  public:
    explicit ReceiverServiceTestPeer(ReceiverService& service) : service_(service) {}

    void handleSessionEvent(const ReceiverSessionEvent& event) {
        service_.handleSessionEvent(event);
    }

    /// Every live session, authorised or not.
    std::vector<SessionID> sessionIDs() const {
        std::vector<SessionID> ids;
        for (const auto& [id, session] : service_.sessions_) {
            ids.push_back(id);
        }
        return ids;
    }

    void setNativePairingLimiter(const WebPairingAttemptLimiter& limiter) {
        service_.nativePairingLimiter_ = limiter;
    }

  private:
    ReceiverService& service_;
};

}  // namespace nimbletrace::testing
