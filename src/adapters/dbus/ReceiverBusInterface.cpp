// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/ReceiverBusInterface.hpp"

namespace nimbletrace {

// Builds the introspection text from the one embedded XML definition. introspectionXml() cuts the
// interface element out of definitionXml(), and objectIntrospection() places that piece after
// hand-written descriptions of the standard interfaces, inside one node element.
extern const char* const receiverInterfaceDefinition;  // from the interface's XML file

// Converted on the first call and kept for the rest of the program, so the returned reference
// stays valid.
const QString& ReceiverBusInterface::definitionXml() {
    static const QString definition = QString::fromUtf8(receiverInterfaceDefinition);
    return definition;
}

// Cuts by plain text search, not by parsing: the XML file must have two spaces before the opening
// tag and a line break right after the closing one, or the searches find nothing. With the opening
// at 100 and the closing tag at 900, the 13 characters of endTag make the length 900 + 13 - 100 =
// 813, which keeps the tag and its line break.
QString ReceiverBusInterface::introspectionXml() {
    const auto& definition = definitionXml();
    const auto begin = definition.indexOf(QLatin1String("  <interface "));
    const QLatin1String endTag("</interface>\n");
    const auto end = definition.indexOf(endTag, begin);
    return definition.mid(begin, end + endTag.size() - begin);
}

// The standard interfaces written out here are the ones ReceiverBusObject answers itself, so a
// method added or dropped there must change here too. The cut-out element brings its own indent
// and final line break, and so fits between the literals as it is.
QString ReceiverBusInterface::objectIntrospection() {
    return QStringLiteral(
               "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
               "<node>\n"
               "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
               "    <method name=\"Introspect\">\n"
               "      <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
               "    </method>\n"
               "  </interface>\n"
               "  <interface name=\"org.freedesktop.DBus.Peer\">\n"
               "    <method name=\"Ping\"/>\n"
               "    <method name=\"GetMachineId\">\n"
               "      <arg name=\"machine_uuid\" type=\"s\" direction=\"out\"/>\n"
               "    </method>\n"
               "  </interface>\n"
               "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
               "    <method name=\"Get\">\n"
               "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
               "      <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
               "      <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
               "    </method>\n"
               "    <method name=\"Set\">\n"
               "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
               "      <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
               "      <arg name=\"value\" type=\"v\" direction=\"in\"/>\n"
               "    </method>\n"
               "    <method name=\"GetAll\">\n"
               "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
               "      <arg name=\"values\" type=\"a{sv}\" direction=\"out\"/>\n"
               "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" "
               "value=\"QVariantMap\"/>\n"
               "    </method>\n"
               "    <signal name=\"PropertiesChanged\">\n"
               "      <arg name=\"interface_name\" type=\"s\" direction=\"out\"/>\n"
               "      <arg name=\"changed_properties\" type=\"a{sv}\" direction=\"out\"/>\n"
               "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out1\" "
               "value=\"QVariantMap\"/>\n"
               "      <arg name=\"invalidated_properties\" type=\"as\" direction=\"out\"/>\n"
               "    </signal>\n"
               "  </interface>\n") +
           introspectionXml() + QStringLiteral("</node>\n");
}

}  // namespace nimbletrace
