// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>

#include "adapters/notifications/DesktopNotifications.hpp"
#include "core/common/Uuid.hpp"
#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// What the background receiver tells the person through the desktop's notifications, since
/// no window may be open to show it:
/// - a trusted device is connected but its input cannot move the pointer, once per controller
///   session, with the reason (and "Allow cursor control" where asking can help), until the
///   permission arrives or the device goes, and again on a server that replaced the one that
///   showed it;
/// - a new device was paired, until it is forgotten;
/// - the pairing window closed after too many failed attempts, until it opens again;
/// - a device gave the right PIN but could not be stored, until a pairing succeeds or the
///   pairing window closes.
/// Never a PIN, a key or a token. Main thread only.
class ReceiverNotifications final : public ReceiverServiceObserver {
  public:
    static constexpr const char* preferenceKey = "receiver.notifications";
    static constexpr const char* allowAction = "allow-cursor-control";

    /// `askingHelps`: whether asking for the pointer permission can show the person a dialog
    /// (the desktop portal), so the pointer notification offers to ask.
    ReceiverNotifications(ReceiverService& service, DesktopNotifications& notifications,
                          bool askingHelps);
    ~ReceiverNotifications() override;
    ReceiverNotifications(const ReceiverNotifications&) = delete;
    ReceiverNotifications& operator=(const ReceiverNotifications&) = delete;

    void receiverServiceDidChange(Property property) override;
    void receiverServiceSessionDidAuthenticate(const std::string& peer,
                                               double handshakeSeconds) override;
    void receiverServiceDidPairDevice(const TrustedDeviceRecord& record) override;
    void receiverServicePairingWindowDidCloseAfterFailedAttempts() override;
    void receiverServicePairingCouldNotStoreDevice(const std::string& problem) override;

  private:
    bool pointerCannotMove() const;
    void tellPointerCannotMove();
    void tellNewServer();
    void withdrawGoneDevice();

    ReceiverService& service_;
    DesktopNotifications& notifications_;
    bool askingHelps_;
    bool pointerToldThisSession_ = false;
    std::optional<Uuid> pairedDevice_;
};

}  // namespace nimbletrace
