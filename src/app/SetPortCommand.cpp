// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/SetPortCommand.hpp"

#include "app/ListeningPortPreference.hpp"

namespace nimbletrace {

int SetPortCommand::run(Preferences& preferences, std::uint16_t port, std::ostream& out,
                        std::ostream& errors) {
    if (!ListeningPortPreference(preferences).save(port)) {
        errors << "Could not save the port: the preferences file cannot be written." << std::endl;
        return 1;
    }
    if (port == ListeningPortPreference::systemChosen) {
        out << "Port saved: the system chooses one from the receiver's next start." << std::endl;
    } else {
        out << "Port " << port << " saved: the receiver listens on it from its next start."
            << std::endl;
    }
    return 0;
}

}  // namespace nimbletrace
