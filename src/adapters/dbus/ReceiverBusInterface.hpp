// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QString>

#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace {

/// The receiver's control interface on the session bus: its names, and its description as
/// `org.freedesktop.DBus.Introspectable` hands it out, taken from the interface's XML file
/// (installed under share/dbus-1/interfaces), from which the window's proxy is generated too.
struct ReceiverBusInterface {
    static constexpr const char* serviceName = receiverBusName.data();
    static constexpr const char* objectPath = "/io/nimbletrace/Receiver";
    static constexpr const char* interfaceName = "io.nimbletrace.Receiver1";
    static constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";

    /// The error a setting that could not be stored is refused with; its message is said to
    /// the user as it is.
    static constexpr const char* notSavedError = "io.nimbletrace.Receiver1.Error.NotSaved";
    static constexpr const char* scrollingNotSavedMessage =
        "Could not save the scrolling setting: the preferences file cannot be written.";

    /// The whole XML file: a <node> with the one <interface>.
    static const QString& definitionXml();

    /// The <interface> element for `io.nimbletrace.Receiver1`.
    static QString introspectionXml();

    /// The object's whole introspection: the standard interfaces and ours.
    static QString objectIntrospection();
};

}  // namespace nimbletrace
