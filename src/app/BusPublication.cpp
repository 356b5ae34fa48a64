// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/BusPublication.hpp"

#include <iostream>

namespace nimbletrace {

// Puts the receiver's control object on the session bus if the name was claimed; otherwise it
// warns on standard error and returns null, so callers must expect a receiver without control. The
// object is given its connection for signals before the path begins to serve it. The path gets it
// by reference, while ownership goes to the caller.
std::unique_ptr<ReceiverBusObject> publishOnBus(const ReceiverNameClaim& instance,
                                                ReceiverPathRegistration& path,
                                                ReceiverService& service,
                                                ReceiverBusObject::Actions actions) {
    if (instance.outcome() != ReceiverNameClaim::Outcome::claimed) {
        const auto problem = instance.problem().toStdString();
        std::cerr << "Nimbletrace Receiver runs without control: "
                  << (instance.outcome() == ReceiverNameClaim::Outcome::noBus
                          ? "no session bus could be reached (" + problem + ")"
                          : problem)
                  << ". The command-line verbs and D-Bus cannot reach it." << std::endl;
        return nullptr;
    }
    auto object = std::make_unique<ReceiverBusObject>(service, std::move(actions));
    object->signalOn(instance.connection());
    path.serve(*object);
    return object;
}

}  // namespace nimbletrace
