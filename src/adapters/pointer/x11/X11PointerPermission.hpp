// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>

#include "ports/PointerPermission.hpp"

namespace nimbletrace {

class XTestDisplayOwner;

/// On X11 any client that reaches the display may post fake input through XTEST: the permission
/// is granted while the connection the pointer sink posts on works and offers the extension.
/// Main thread only.
class X11PointerPermission final : public PointerPermission {
  public:
    /// `display` is the connection the pointer sink posts on.
    explicit X11PointerPermission(std::shared_ptr<XTestDisplayOwner> display);

    /// Checks the connection for the end of the server's input, and reconnects when it was lost,
    /// so a server that went away or came back is seen at once. Never waits for the server: one
    /// that is stopped still grants it, and the events posted meanwhile wait for it.
    bool isGranted() override;

    /// X has no consent to ask for; the read that follows a request shows the current answer.
    void request() override;
    std::string unavailableReason() const override;
    /// Told when the display opens or is found lost by itself: a stopped server that runs
    /// again, a server that went away or came back while nothing was posted.
    void setChangeHandler(std::function<void()> handler) override;

  private:
    std::shared_ptr<XTestDisplayOwner> display_;
};

}  // namespace nimbletrace
