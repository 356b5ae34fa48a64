// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include "core/service/ReceiverServiceObserver.hpp"

#include <QTimer>

namespace nimbletrace {

/// A controller's handshake and authentication run code (the key exchange, the store's read,
/// the device-name check) that the session's moves and heartbeats never run again. A short
/// while after a controller authenticates, the pages the start released are released again,
/// so that what stays resident while a phone is connected is what its input uses.
class ConnectionPageRelease final : public ReceiverServiceObserver {
  public:
    ConnectionPageRelease();

    void receiverServiceDidChange(Property property) override;
    void receiverServiceSessionDidAuthenticate(const std::string& peer,
                                               double handshakeSeconds) override;

  private:
    QTimer delay_;
};

}  // namespace nimbletrace
