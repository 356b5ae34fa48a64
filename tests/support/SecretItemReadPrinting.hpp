// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <ostream>

#include "ports/SecretItemRead.hpp"

namespace nimbletrace {

/// How test failures show a read: its outcome and size, never the content (it may be a secret).
inline void PrintTo(const SecretItemRead& read, std::ostream* out) {
    switch (read.outcome()) {
        case SecretItemRead::Outcome::found:
            *out << "found (" << read.data().size() << " bytes)";
            break;
        case SecretItemRead::Outcome::absent:
            *out << "absent";
            break;
        case SecretItemRead::Outcome::unreadable:
            *out << "unreadable";
            break;
    }
}

}  // namespace nimbletrace
