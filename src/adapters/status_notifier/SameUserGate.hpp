// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QVariantList>
#include <functional>

namespace nimbletrace {

/// Lets only this user's own programs act through the status icon, as the receiver's control
/// interface does. The caller's uid is asked of the bus without waiting for it: the call's
/// reply is held until the bus answers, then the action runs (or the caller is refused).
struct SameUserGate {
    /// Runs `action` for `call` (the D-Bus call being served) once its sender is known to
    /// be this user, after answering it with `replyArguments`. Nothing runs if `owner` is gone
    /// by then.
    static void admit(QObject& owner, const QDBusContext& call, std::function<void()> action,
                      const QVariantList& replyArguments = {});
};

}  // namespace nimbletrace
