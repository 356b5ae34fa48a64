// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>

namespace nimbletrace {

/// The --help text, written from ReceiverCommandTable: the usage lines, each command and each
/// option with its help, and the old spellings with the command each stands for.
class ReceiverHelpText {
  public:
    static std::string make();
};

}  // namespace nimbletrace
