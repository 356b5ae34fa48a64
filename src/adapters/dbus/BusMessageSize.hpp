// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusMessage>

namespace nimbletrace {

/// How large a received message's arguments are: the bytes of every string, byte array and
/// object path, and eight for any other value, through variants, arrays, structures and maps.
/// Qt hands a message over already taken apart, so this stands for the message's length.
struct BusMessageSize {
    static qsizetype argumentBytes(const QDBusMessage& message);
};

}  // namespace nimbletrace
