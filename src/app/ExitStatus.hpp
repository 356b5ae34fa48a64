// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

namespace nimbletrace {

/// The exit status of the receiver's programs, as the manual page's EXIT STATUS gives it.
struct ExitStatus {
    static constexpr int success = 0;
    /// A failure or a refusal: the reason is on standard error.
    static constexpr int failure = 1;
    /// A mistake on the command line.
    static constexpr int usage = 2;
};

}  // namespace nimbletrace
