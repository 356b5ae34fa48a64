// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <variant>

namespace nimbletrace {

struct PortalPointerMotion {
    double dx = 0.0;
    double dy = 0.0;
};
struct PortalPointerButton {
    std::int32_t button = 0;
    bool pressed = false;
};
struct PortalPointerAxis {
    double dx = 0.0;
    double dy = 0.0;
    bool finish = false;  // the last axis event of a series
};
using PortalInput = std::variant<PortalPointerMotion, PortalPointerButton, PortalPointerAxis>;

/// Keeps input for the portal in order with one call on its way at a time.
///
/// xdg-desktop-portal handles each call on a thread of its own and forwards it from there, so
/// calls sent back to back can overtake each other on the way to the compositor (seen with 1.16
/// on mutter 43: a click's release arrived before its press, mutter ignored it, and the button
/// stayed down). The portal answers a call once it has forwarded it, so waiting for that answer
/// before sending the next keeps the order. Motion and scroll that wait behind a call are added
/// up, which loses nothing: both are relative. A scroll series' end takes the scroll waiting
/// before it along, but nothing after it: the next series must not end before it began.
class PortalInputQueue {
  public:
    /// A portal that stops answering must not make the queue grow without end.
    static constexpr std::size_t maximumWaiting = 256;

    /// Takes `input`; answers it back when it is to be sent now (nothing is on its way).
    std::optional<PortalInput> add(const PortalInput& input);

    /// The call on its way was answered; answers the next input to send, if any.
    std::optional<PortalInput> delivered();

    /// Forgets everything waiting, and the call on its way: the session is gone.
    void clear();

  private:
    bool mergeWithLast(const PortalInput& input);

    bool callOnItsWay_ = false;
    std::deque<PortalInput> waiting_;
};

}  // namespace nimbletrace
