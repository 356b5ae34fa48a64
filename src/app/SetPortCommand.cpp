// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/SetPortCommand.hpp"

#include "app/ExitStatus.hpp"
#include "app/ListeningPortPreference.hpp"
#include "app/PortAvailability.hpp"

namespace nimbletrace {

// Saves the listening port to the preferences and tells the user what happens at the next start.
// The save comes first, then the confirmation, then a look at whether the port is in use, which
// can add the warning built here but does not change the exit status.
std::string SetPortCommand::heldPortWarning(std::uint16_t port) {
    const auto text = std::to_string(port);
    return "Warning: port " + text + " is in use right now (by another program, or by a " +
           "receiver already listening on it). The receiver keeps trying it until it is free; " +
           "to pick another, list the ports in use with 'ss -ltn' and run " +
           "'nimbletrace-receiver set-port PORT' with one that is not, or 'set-port 0' " +
           "to let the system choose.";
}

int SetPortCommand::run(Preferences& preferences, std::uint16_t port, std::ostream& out,
                        std::ostream& errors) {
    // A failed save returns before anything is written to `out`, so "saved" is not claimed for a
    // port that was not.
    if (!ListeningPortPreference(preferences).save(port)) {
        errors << "Could not save the port: the preferences file cannot be written." << std::endl;
        return ExitStatus::failure;
    }
    // Returns before the check below, as there is no particular port to look at yet.
    if (port == ListeningPortPreference::systemChosen) {
        out << "Port saved: the system chooses one from the receiver's next start." << std::endl;
        return ExitStatus::success;
    }
    out << "Port " << port << " saved: the receiver listens on it from its next start."
        << std::endl;
    // A held port stays saved: the confirmation goes to `out`, this warning to `errors`, and the
    // command still succeeds.
    if (PortAvailability::isHeld(port)) {
        errors << heldPortWarning(port) << std::endl;
    }
    return ExitStatus::success;
}

}  // namespace nimbletrace
