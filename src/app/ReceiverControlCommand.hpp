// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QVariantMap>
#include <istream>
#include <ostream>

#include "app/ReceiverOptions.hpp"
#include "core/service/ReceiverStatus.hpp"

namespace nimbletrace {

/// The command-line verbs (--status, --list-devices, --open-pairing, --close-pairing,
/// --forget, --forget-all, --invert-scrolling, --watch, --quit): each asks the running receiver
/// over the session bus and prints one plain line per answer. Exit code 0 on success, 1 on a
/// refusal or when no receiver runs. Needs a QCoreApplication.
class ReceiverControlCommand {
  public:
    static constexpr const char* notRunningMessage = "Nimbletrace Receiver is not running.";
    static constexpr const char* forgetAllQuestion = "Forget all paired devices? [y/N] ";

    static int run(const ReceiverOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& errors);

    /// The status the bus properties describe.
    static ReceiverStatus statusFrom(const QVariantMap& properties);
};

}  // namespace nimbletrace
