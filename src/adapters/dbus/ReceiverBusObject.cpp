// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/ReceiverBusObject.hpp"

#include <unistd.h>

#include <QDBusMetaType>
#include <QDBusVariant>
#include <algorithm>

#include "ReceiverBusNames.hpp"
#include "adapters/dbus/BusMessageSize.hpp"
#include "adapters/dbus/BusTrustedDevice.hpp"
#include "adapters/dbus/ReceiverBusInterface.hpp"
#include "adapters/dbus/ReceiverBusProperties.hpp"
#include "adapters/logging/LoggingCategories.hpp"

namespace nimbletrace {
namespace {

// Input counts change with every message a controller sends; their change signals are
// gathered so a busy controller does not flood the bus. Every other change goes out at once.
constexpr int inputCountSignalIntervalMilliseconds = 250;

// Serves the receiver's bus object: it answers incoming calls and announces changes. A call passes
// handleMessage() for its type and size, waits for callerUsers_ to find the caller's user, and
// reaches answerForThisUser(), which tries our methods and properties first and the standard
// interfaces after. The other way, service callbacks send a signal at once or start
// changeSignalTimer_, whose timeout compares currentValues() with published_ and sends the
// differences. Before signalOn() has given a connection, calls are refused and signals are
// dropped.
constexpr auto writableProperty = ReceiverBusNames::Property::InvertIncomingScrolling;

QString ourInterface() {
    return QString::fromLatin1(ReceiverBusInterface::interfaceName);
}

QString propertiesInterface() {
    return QString::fromLatin1(ReceiverBusInterface::propertiesInterface);
}

QDBusMessage invalidArguments(const QDBusMessage& message, QLatin1String expected) {
    return message.createErrorReply(QDBusError::InvalidArgs,
                                    QStringLiteral("%1 takes %2.").arg(message.member(), expected));
}

}  // namespace

ReceiverBusObject::ReceiverBusObject(ReceiverService& service, Actions actions)
    : service_(service), actions_(std::move(actions)) {
    BusTrustedDevice::registerMetaTypes();
    // Fires once for each start, so isActive() tells scheduleChangeSignal() whether a signal is
    // already due.
    changeSignalTimer_.setSingleShot(true);
    QObject::connect(&changeSignalTimer_, &QTimer::timeout, this,
                     [this] { emitPropertiesChanged(); });
    // Read before observing starts, so the first PropertiesChanged holds only what differs from
    // the state at construction.
    published_ = currentValues();
    service_.addObserver(*this);
}

ReceiverBusObject::~ReceiverBusObject() {
    // The service would otherwise go on calling an object that is gone. It must itself outlive
    // this one.
    service_.removeObserver(*this);
}

void ReceiverBusObject::signalOn(QDBusConnection connection) {
    connection_ = connection;
    callerUsers_ = std::make_unique<CallerUserCache>(connection);
}

// Gives our interface element alone, whatever the path; a caller's Introspect gets the whole node
// from answerStandardInterface().
QString ReceiverBusObject::introspect(const QString&) const {
    return ReceiverBusInterface::introspectionXml();
}

// Returns true for each method call, which tells Qt that the reply is taken care of here, even
// when it is a refusal. Other message types return false and stay with Qt.
bool ReceiverBusObject::handleMessage(const QDBusMessage& message,
                                      const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    // Measured before the lookup, because the callback below keeps a copy of the message while it
    // waits. A size equal to the limit passes.
    if (BusMessageSize::argumentBytes(message) > maximumMessageBytes) {
        connection.send(message.createErrorReply(
            QDBusError::LimitsExceeded,
            QStringLiteral("Nimbletrace Receiver takes messages of at most 64 KiB.")));
        return true;
    }
    if (!callerUsers_) {
        connection.send(message.createErrorReply(
            QDBusError::AccessDenied, QStringLiteral("Nimbletrace Receiver is not on this bus.")));
        return true;
    }
    // Tells Qt that the reply comes from here, perhaps later, so that it makes none of its own.
    // This is set before lookUp(), which may answer at once for a known caller.
    message.setDelayedReply(true);
    // The message and the connection are captured by value, since the references may end before
    // the bus daemon answers.
    callerUsers_->lookUp(message.service(), [this, message, connection](std::optional<uint> uid) {
        answerForThisUser(message, connection, uid);
    });
    return true;
}

void ReceiverBusObject::answerForThisUser(const QDBusMessage& message,
                                          const QDBusConnection& connection,
                                          std::optional<uint> callerUid) {
    // An unknown user is refused like a foreign one, so a failed lookup never lets a call through.
    if (!callerUid || *callerUid != ::getuid()) {
        qCDebug(busLog) << "refused" << message.member() << "of" << message.service()
                        << (callerUid ? QStringLiteral("(user %1)").arg(*callerUid)
                                      : QStringLiteral("(user unknown)"));
        connection.send(message.createErrorReply(
            QDBusError::AccessDenied,
            QStringLiteral("Only the user running Nimbletrace Receiver can control it.")));
        return;
    }
    qCDebug(busLog) << message.interface() << message.member() << "from" << message.service();
    auto reply = answer(message);
    // An invalid message is answer()'s way of saying that the call is not its own. The fallback
    // returns a reply or an error for whatever it is given, so something valid is sent.
    if (reply.type() == QDBusMessage::InvalidMessage) {
        reply = answerStandardInterface(message);
    }
    connection.send(reply);
}

QDBusMessage ReceiverBusObject::answer(const QDBusMessage& message) {
    const auto& interface = message.interface();
    if (interface == propertiesInterface()) {
        return answerPropertyCall(message);
    }
    // D-Bus lets a call leave out the interface. Such a call is tried against our own methods
    // first.
    if (interface == ourInterface() || interface.isEmpty()) {
        return answerMethod(message);
    }
    return {};
}

// The calls are taken from Qt, so that none is answered before the caller's user is known;
// introspection and pings are therefore answered here.
QDBusMessage ReceiverBusObject::answerStandardInterface(const QDBusMessage& message) const {
    const auto& interface = message.interface();
    const auto& name = message.member();
    // Without an interface the member name alone decides: Ping then matches no row in
    // methodRows(), comes back invalid from answerMethod() and is answered here.
    const bool anyInterface = interface.isEmpty();
    if ((anyInterface || interface == QLatin1String("org.freedesktop.DBus.Introspectable")) &&
        name == QLatin1String("Introspect")) {
        return message.createReply(ReceiverBusInterface::objectIntrospection());
    }
    if (anyInterface || interface == QLatin1String("org.freedesktop.DBus.Peer")) {
        if (name == QLatin1String("Ping")) {
            return message.createReply();
        }
        if (name == QLatin1String("GetMachineId")) {
            return message.createReply(QString::fromLatin1(QDBusConnection::localMachineId()));
        }
    }
    return message.createErrorReply(
        QDBusError::UnknownMethod,
        QStringLiteral("No method %1 of %2 here.")
            .arg(name, anyInterface ? QStringLiteral("any interface") : interface));
}

// One row per method of the interface, by the names generated from its XML file: a method
// added there is one row here, and receiverAnswersEveryMethodOfTheXml fails until it is.
const std::array<ReceiverBusObject::MethodRow, ReceiverBusNames::allMethodNames.size()>&
ReceiverBusObject::methodRows() {
    using namespace ReceiverBusNames;
    // Each row holds the name, the exact argument signature, the wording for a wrong call and the
    // handler. The signature must fit what the handler reads, as handlers take their arguments
    // unchecked.
    static const std::array<MethodRow, allMethodNames.size()> rows{{
        {Method::Start, "", "no arguments", &ReceiverBusObject::start},
        {Method::OpenPairingWindow, "", "no arguments", &ReceiverBusObject::openPairingWindow},
        {Method::ClosePairingWindow, "", "no arguments", &ReceiverBusObject::closePairingWindow},
        {Method::SaveConnectionPIN, "s", "one string: the new PIN",
         &ReceiverBusObject::saveConnectionPIN},
        {Method::ForgetDevice, "s", "one string: the device ID", &ReceiverBusObject::forgetDevice},
        {Method::ForgetAllDevices, "", "no arguments", &ReceiverBusObject::forgetAllDevices},
        {Method::RequestPointerPermission, "", "no arguments",
         &ReceiverBusObject::requestPointerPermission},
        {Method::RefreshPointerPermission, "", "no arguments",
         &ReceiverBusObject::refreshPointerPermission},
        {Method::Activate, "", "no arguments", &ReceiverBusObject::activate},
        {Method::Quit, "", "no arguments", &ReceiverBusObject::quit},
    }};
    return rows;
}

QStringList ReceiverBusObject::answeredMethodNames() {
    QStringList names;
    for (const auto& row : methodRows()) {
        names.append(row.name);
    }
    return names;
}

QDBusMessage ReceiverBusObject::answerMethod(const QDBusMessage& message) {
    const auto& rows = methodRows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const MethodRow& each) {
        return each.name == message.member();
    });
    if (row != rows.end()) {
        // Compared as a whole: ForgetDevice with signature "i", "ss" or none gets InvalidArgs, so
        // constFirst() in its handler has a string to read.
        if (message.signature() != QLatin1String(row->signature)) {
            return invalidArguments(message, QLatin1String(row->takes));
        }
        return (this->*row->answer)(message);
    }
    // The invalid message makes answerForThisUser() go on to answerStandardInterface(). With our
    // interface named, no other handler could know the method, so the call is refused here.
    if (message.interface().isEmpty()) {
        return {};  // perhaps Introspect or Ping without an interface: Qt answers those
    }
    return message.createErrorReply(
        QDBusError::UnknownMethod,
        QStringLiteral("%1 has no method %2.").arg(ourInterface(), message.member()));
}

QDBusMessage ReceiverBusObject::start(const QDBusMessage& message) {
    service_.start();
    return message.createReply();
}

QDBusMessage ReceiverBusObject::openPairingWindow(const QDBusMessage& message) {
    return message.createReply(service_.openPairingWindow());
}

QDBusMessage ReceiverBusObject::closePairingWindow(const QDBusMessage& message) {
    service_.closePairingWindow(true);
    return message.createReply();
}

QDBusMessage ReceiverBusObject::saveConnectionPIN(const QDBusMessage& message) {
    const auto pin = message.arguments().constFirst().toString().toStdString();
    return message.createReply(service_.saveConnectionPIN(pin));
}

QDBusMessage ReceiverBusObject::requestPointerPermission(const QDBusMessage& message) {
    service_.requestAccessibilityPermission();
    return message.createReply();
}

QDBusMessage ReceiverBusObject::refreshPointerPermission(const QDBusMessage& message) {
    service_.refreshAccessibilityPermission();
    return message.createReply();
}

QDBusMessage ReceiverBusObject::activate(const QDBusMessage& message) {
    if (actions_.activate) {
        actions_.activate();
    }
    return message.createReply();
}

QDBusMessage ReceiverBusObject::quit(const QDBusMessage& message) {
    // Calling the action right here would run it before answerForThisUser() sends the reply. The
    // zero timer waits for the event loop, and the lambda's own copy of the action does not depend
    // on actions_. With this object as context, nothing runs once it is destroyed.
    if (actions_.quit) {
        // After this reply has gone out: the caller learns that the receiver ends.
        QTimer::singleShot(0, this, [quit = actions_.quit] { quit(); });
    }
    return message.createReply();
}

// Replies true only when the device was listed before and is gone after. An unlisted ID or a
// removal that did not take effect gives false, and text that is no UUID gives an error.
QDBusMessage ReceiverBusObject::forgetDevice(const QDBusMessage& message) {
    // The text is not repeated in the error: a confused caller may have passed a secret.
    const auto id = Uuid::parse(message.arguments().constFirst().toString().toStdString());
    if (!id) {
        return message.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("A device ID is a UUID, as TrustedDevices lists it."));
    }
    // Asks the service for its records on each call, so the same check serves before and after the
    // removal.
    const auto isListed = [&] {
        const auto& records = service_.trustedDeviceRecords();
        return std::any_of(records.begin(), records.end(),
                           [&](const TrustedDeviceRecord& record) { return record.id == *id; });
    };
    if (!isListed()) {
        return message.createReply(false);
    }
    service_.forgetDevice(*id);
    return message.createReply(!isListed());
}

QDBusMessage ReceiverBusObject::forgetAllDevices(const QDBusMessage& message) {
    service_.forgetAllDevices();
    const auto& status = service_.status();
    // The text is compared as well as the kind, so that a failed status with some other message
    // does not count against this call.
    const bool failed = status.kind == ReceiverStatus::Kind::failed &&
                        status.message == ReceiverService::forgetAllFailureMessage;
    // A locked keyring refuses the change: the devices it holds are not gone.
    return message.createReply(!failed && service_.secretsReadable() &&
                               service_.trustedDeviceRecords().empty());
}

QDBusMessage ReceiverBusObject::answerPropertyCall(const QDBusMessage& message) {
    const auto& name = message.member();
    const auto& signature = message.signature();
    const auto arguments = message.arguments();
    // Reads the first argument, so it is called only after a signature check has shown that there
    // is one.
    const auto unknownInterface = [&] {
        return message.createErrorReply(QDBusError::UnknownInterface,
                                        QStringLiteral("This object has no properties of %1.")
                                            .arg(arguments.constFirst().toString()));
    };
    // The signature is part of each match. Get with a single string fits no branch and ends in the
    // UnknownMethod error, which names the signature it came with.
    if (name == QLatin1String("GetAll") && signature == QLatin1String("s")) {
        if (arguments.constFirst().toString() != ourInterface()) {
            return unknownInterface();
        }
        return message.createReply(currentValues());
    }
    if (name == QLatin1String("Get") && signature == QLatin1String("ss")) {
        if (arguments.constFirst().toString() != ourInterface()) {
            return unknownInterface();
        }
        const auto values = currentValues();
        const auto value = values.constFind(arguments.at(1).toString());
        if (value == values.constEnd()) {
            return message.createErrorReply(QDBusError::UnknownProperty,
                                            QStringLiteral("%1 has no property %2.")
                                                .arg(ourInterface(), arguments.at(1).toString()));
        }
        // Wrapped so that the reply has type v, as Get declares, and not the bare type of the
        // value.
        return message.createReply(QVariant::fromValue(QDBusVariant(*value)));
    }
    if (name == QLatin1String("Set") && signature == QLatin1String("ssv")) {
        if (arguments.constFirst().toString() != ourInterface()) {
            return unknownInterface();
        }
        return answerSet(message);
    }
    return message.createErrorReply(QDBusError::UnknownMethod,
                                    QStringLiteral("%1 has no method %2 with signature '%3'.")
                                        .arg(propertiesInterface(), name, signature));
}

QDBusMessage ReceiverBusObject::answerSet(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    const auto property = arguments.at(1).toString();
    // Two refusals are told apart: another name from the XML file is read-only, and a name not in
    // it is unknown.
    if (property != writableProperty) {
        const auto& names = ReceiverBusNames::allPropertyNames;
        if (std::find(names.begin(), names.end(), property) == names.end()) {
            return message.createErrorReply(
                QDBusError::UnknownProperty,
                QStringLiteral("%1 has no property %2.").arg(ourInterface(), property));
        }
        return message.createErrorReply(QDBusError::PropertyReadOnly,
                                        QStringLiteral("%1 is read-only.").arg(property));
    }
    const auto value = qvariant_cast<QDBusVariant>(arguments.at(2)).variant();
    // The type is checked because toBool() converts: an int 1 or the string "yes" would otherwise
    // count as true.
    if (value.metaType() != QMetaType::fromType<bool>()) {
        return message.createErrorReply(QDBusError::InvalidArgs,
                                        QStringLiteral("%1 takes a boolean.").arg(property));
    }
    if (!service_.setInvertIncomingScrolling(value.toBool())) {
        return message.createErrorReply(
            QString::fromLatin1(ReceiverBusInterface::notSavedError),
            QString::fromLatin1(ReceiverBusInterface::scrollingNotSavedMessage));
    }
    return message.createReply();
}

// The one source for Get, GetAll and the change signals. KeepsSecretsInKeyring is added here
// because it comes from actions_, not from the service.
QVariantMap ReceiverBusObject::currentValues() const {
    auto values = ReceiverBusProperties::read(service_, listeningPort_);
    values.insert(ReceiverBusNames::Property::KeepsSecretsInKeyring,
                  actions_.keepsSecretsInKeyring);
    return values;
}

void ReceiverBusObject::receiverServiceDidChange(Property property) {
    if (property == Property::connectionPIN && connection_) {
        // Only that it changed: a window that shows the PIN reads it from the secret store.
        connection_->send(QDBusMessage::createSignal(
            QString::fromLatin1(ReceiverBusInterface::objectPath), ourInterface(),
            ReceiverBusNames::Signal::ConnectionPINChanged));
    }
    scheduleChangeSignal(property != Property::inputEventCount);
}

void ReceiverBusObject::receiverServiceListenerDidBecomeReady(std::uint16_t port) {
    listeningPort_ = port;
    scheduleChangeSignal(true);
}

void ReceiverBusObject::receiverServiceSessionDidAuthenticate(const std::string& peer,
                                                              double handshakeSeconds) {
    emitSignal(ReceiverBusNames::Signal::SessionAuthenticated,
               {QString::fromStdString(peer), handshakeSeconds});
}

void ReceiverBusObject::receiverServiceSessionDidEnd(SessionEndReason reason, bool wasAuthorized,
                                                     const std::string& peer) {
    emitSignal(ReceiverBusNames::Signal::SessionEnded,
               {QString::fromUtf8(sessionEndReasonName(reason).data(),
                                  static_cast<qsizetype>(sessionEndReasonName(reason).size())),
                wasAuthorized, QString::fromStdString(peer)});
}

void ReceiverBusObject::emitSignal(const QString& name, const QVariantList& arguments) {
    if (!connection_) {
        return;
    }
    auto signal = QDBusMessage::createSignal(QString::fromLatin1(ReceiverBusInterface::objectPath),
                                             ourInterface(), name);
    signal.setArguments(arguments);
    connection_->send(signal);
}

void ReceiverBusObject::scheduleChangeSignal(bool soon) {
    if (soon) {
        // A pending 250 ms wait is cut to zero, while a timer already at zero is left alone. Zero
        // still waits for the event loop, so several changes made in one go share a signal.
        if (!changeSignalTimer_.isActive() || changeSignalTimer_.interval() > 0) {
            changeSignalTimer_.start(0);
        }
    } else if (!changeSignalTimer_.isActive()) {
        // A running timer is not restarted: counts at 0, 100 and 200 ms give one signal at about
        // 250 ms, where restarting would put it off for as long as input kept coming.
        changeSignalTimer_.start(inputCountSignalIntervalMilliseconds);
    }
}

void ReceiverBusObject::emitPropertiesChanged() {
    const auto values = currentValues();
    QVariantMap changed;
    for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
        // Compares with the last published values, so a count that went from 5 to 7 and back to 5
        // in between is not reported. A key missing from published_ yields an invalid QVariant and
        // so counts as changed.
        if (published_.value(value.key()) != value.value()) {
            changed.insert(value.key(), value.value());
        }
    }
    // Updated even when nothing can be sent, so changes compared before signalOn() are not
    // announced afterwards.
    published_ = values;
    if (changed.isEmpty() || !connection_) {
        return;
    }
    auto signal =
        QDBusMessage::createSignal(QString::fromLatin1(ReceiverBusInterface::objectPath),
                                   propertiesInterface(), QStringLiteral("PropertiesChanged"));
    // The last list is empty because each changed property is sent with its value, and none is
    // merely marked as out of date.
    signal.setArguments({ourInterface(), changed, QStringList()});
    connection_->send(signal);
}

}  // namespace nimbletrace
