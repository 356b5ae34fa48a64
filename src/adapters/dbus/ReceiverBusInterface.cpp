// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/ReceiverBusInterface.hpp"

namespace nimbletrace {

const QStringList& ReceiverBusInterface::propertyNames() {
    static const QStringList names = {
        QStringLiteral("Status"),
        QStringLiteral("StatusMessage"),
        QStringLiteral("ConnectedDeviceID"),
        QStringLiteral("ConnectedDeviceName"),
        QStringLiteral("ListeningPort"),
        QStringLiteral("PairingWindowOpen"),
        QStringLiteral("PairingWindowEndsAt"),
        QStringLiteral("HasValidConnectionPIN"),
        QStringLiteral("InputCount"),
        QStringLiteral("HasPointerPermission"),
        QStringLiteral("PointerState"),
        QStringLiteral("AdvertisingState"),
        QStringLiteral("SecretsReadable"),
        QStringLiteral("SecretStore"),
        QStringLiteral("InvertIncomingScrolling"),
        QStringLiteral("TrustedDevices"),
    };
    return names;
}

QString ReceiverBusInterface::introspectionXml() {
    // Times are Unix milliseconds. TrustedDevices holds (id, name, createdAt, lastSeenAt), with
    // lastSeenAt 0 for a device never seen since pairing; it never holds a token. PointerState
    // is "ready" or "unavailable <reason>"; AdvertisingState "advertising <name>",
    // "unavailable <reason>", or empty before the DNS-SD daemon said anything. SecretsReadable is
    // false while the secret store cannot be read (a locked keyring); SecretStore names the store
    // in use ("secret-service" or "file"). SessionEnded names
    // why a controller's session ended (pairing-refused, resume-refused, authentication-timeout,
    // watchdog, rate, bytes, malformed, peer-closed, closed-by-receiver, connection-failed,
    // handshake-failed); peer is its address.
    return QString::fromLatin1(R"xml(  <interface name="io.nimbletrace.Receiver1">
    <property name="Status" type="s" access="read"/>
    <property name="StatusMessage" type="s" access="read"/>
    <property name="ConnectedDeviceID" type="s" access="read"/>
    <property name="ConnectedDeviceName" type="s" access="read"/>
    <property name="ListeningPort" type="q" access="read"/>
    <property name="PairingWindowOpen" type="b" access="read"/>
    <property name="PairingWindowEndsAt" type="x" access="read"/>
    <property name="HasValidConnectionPIN" type="b" access="read"/>
    <property name="InputCount" type="x" access="read"/>
    <property name="HasPointerPermission" type="b" access="read"/>
    <property name="PointerState" type="s" access="read"/>
    <property name="AdvertisingState" type="s" access="read"/>
    <property name="SecretsReadable" type="b" access="read"/>
    <property name="SecretStore" type="s" access="read"/>
    <property name="InvertIncomingScrolling" type="b" access="readwrite"/>
    <property name="TrustedDevices" type="a(ssxx)" access="read"/>
    <method name="OpenPairingWindow">
      <arg name="opened" type="b" direction="out"/>
    </method>
    <method name="ClosePairingWindow"/>
    <method name="SaveConnectionPIN">
      <arg name="pin" type="s" direction="in"/>
      <arg name="saved" type="b" direction="out"/>
    </method>
    <method name="ForgetDevice">
      <arg name="id" type="s" direction="in"/>
      <arg name="forgotten" type="b" direction="out"/>
    </method>
    <method name="ForgetAllDevices">
      <arg name="forgotten" type="b" direction="out"/>
    </method>
    <method name="RequestPointerPermission"/>
    <method name="RefreshPointerPermission"/>
    <method name="Activate"/>
    <signal name="SessionAuthenticated">
      <arg name="peer" type="s"/>
      <arg name="handshakeSeconds" type="d"/>
    </signal>
    <signal name="SessionEnded">
      <arg name="reason" type="s"/>
      <arg name="wasAuthorized" type="b"/>
      <arg name="peer" type="s"/>
    </signal>
  </interface>
)xml");
}

}  // namespace nimbletrace
