// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/BusControlCommand.hpp"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <string>

#include "ReceiverBusNames.hpp"
#include "adapters/dbus/BusTrustedDevice.hpp"
#include "adapters/dbus/ReceiverBusClient.hpp"
#include "adapters/dbus/ReceiverBusInterface.hpp"
#include "adapters/dbus/ReceiverBusProperties.hpp"
#include "adapters/dbus/SessionBus.hpp"
#include "app/BusEventPrinter.hpp"
#include "app/ExitStatus.hpp"
#include "app/ReceiverEventLines.hpp"
#include "app/TrustedDeviceLine.hpp"
#include "core/common/Uuid.hpp"

namespace nimbletrace {
namespace {

// Quitting closes every session and the listener: quick, but not instant on a loaded system.
constexpr int quitWaitMilliseconds = 10000;

using Verb = ReceiverOptions::Verb;
namespace Property = ReceiverBusNames::Property;

// Carries out one command-line verb against a receiver that is already running and turns the
// outcome into printed lines and an exit status. BusControlCommand::run connects to the session
// bus, checks that a receiver is there, and gives the verb to a ControlSession made for that one
// call. Calls to the receiver are waited for, in most verbs through answered(), which prints a bus
// error; a reply that did arrive may still hold false, and then the verb itself works out what to
// say. State is read as one whole property map. Results go to out_, refusals and the confirmation
// prompt to errors_.
std::string text(const QVariant& value) {
    return value.toString().toStdString();
}

/// One verb's conversation with the running receiver.
class ControlSession {
  public:
    ControlSession(const ReceiverBusClient& client, std::istream& in, std::ostream& out,
                   std::ostream& errors)
        : client_(client), in_(in), out_(out), errors_(errors) {}

    int run(const ReceiverOptions& options) {
        switch (options.verb) {
            case Verb::status:
                return status();
            case Verb::listDevices:
                return listDevices();
            case Verb::openPairing:
                return openPairing();
            case Verb::closePairing:
                return closePairing();
            case Verb::forget:
                return forget(options.deviceID);
            case Verb::forgetAll:
                return forgetAll(options.assumeYes);
            case Verb::invertScrolling:
                return invertScrolling(options.invertScrolling);
            case Verb::watch:
                return watch(options.verbose);
            case Verb::quit:
                return quit();
            case Verb::requestPointerPermission:
                return requestPointerPermission();
        }
        // Reached only by a verb that has no case above; it exits with failure and prints nothing.
        return ExitStatus::failure;
    }

  private:
    int status() {
        // One read supplies every line below, so the lines describe the same moment instead of
        // mixing states from several calls.
        const auto values = properties();
        if (!values) {
            return ExitStatus::failure;
        }
        // An absent property gives an invalid QVariant, which converts to 0, so "no port" and
        // "port 0" both leave out the listening line.
        const auto port = (*values).value(Property::ListeningPort).toUInt();
        out_ << ReceiverEventLines::statusLine(ReceiverBusProperties::statusFrom(*values)) << '\n';
        if (port > 0) {
            out_ << ReceiverEventLines::listeningLine(static_cast<std::uint16_t>(port)) << '\n';
        }
        out_ << ReceiverEventLines::pairingLine(
                    (*values).value(Property::PairingWindowOpen).toBool())
             << '\n';
        // While the keyring is locked the secret-store line says so: the PIN is not missing.
        if (!values->value(Property::HasValidConnectionPIN).toBool() &&
            values->value(Property::SecretsReadable, true).toBool()) {
            // Printed only when the PIN is not valid and the secrets are readable. SecretsReadable
            // defaults to true wherever it is read, so a map without that property counts as
            // unlocked.
            out_ << BusControlCommand::noPINLine << '\n';
        }
        printAdvertisingLine(*values);
        // An absent or empty store name drops the whole line, the locked note included.
        if (const auto store = text(values->value(Property::SecretStore)); !store.empty()) {
            out_ << "secret-store " << store
                 << (values->value(Property::SecretsReadable, true).toBool()
                         ? ""
                         : " locked (or unreadable)")
                 << '\n';
        }
        // The flush in here also pushes out the lines above, which end in a plain newline.
        printPointerLine(*values);
        return ExitStatus::success;
    }

    // Flushes out_ even when there is no pointer state to print; status() and
    // requestPointerPermission() both end their output with it.
    void printPointerLine(const QVariantMap& values) {
        const auto pointer = text(values.value(Property::PointerState));
        if (!pointer.empty()) {
            out_ << ReceiverEventLines::pointerStateLine(pointer) << '\n';
        }
        out_ << std::flush;
    }

    void printAdvertisingLine(const QVariantMap& values) {
        const auto line =
            ReceiverEventLines::advertisingLine(text(values.value(Property::AdvertisingState)));
        if (line) {
            out_ << *line << '\n';
        }
    }

    int requestPointerPermission() {
        // Only a bus error fails here. Success means that the receiver answered the request, not
        // that the permission was granted; the state printed afterwards tells that.
        if (!answered(client_.proxy().RequestPointerPermission())) {
            return ExitStatus::failure;
        }
        // The answer of a consent dialog comes later; --watch shows it when it does.
        const auto values = properties();
        if (!values) {
            return ExitStatus::failure;
        }
        printPointerLine(*values);
        return ExitStatus::success;
    }

    int listDevices() {
        const auto values = properties();
        if (!values) {
            return ExitStatus::failure;
        }
        // The list of a locked keyring is not known to be whole: none is printed as if it were.
        if (!values->value(Property::SecretsReadable, true).toBool()) {
            errors_ << BusControlCommand::keyringLockedMessage << std::endl;
            return ExitStatus::failure;
        }
        // Empty when no device is connected. The test in the loop needs its "connected &&": two
        // empty optionals compare equal, so an ID that does not parse would otherwise be marked as
        // connected while nothing is.
        const auto connected = connectedDeviceID(*values);
        for (const auto& device : devices(*values)) {
            const auto id = device.id.toStdString();
            out_ << TrustedDeviceLine::text(id, device.name.toStdString(), device.lastSeenAt,
                                            connected && Uuid::parse(id) == connected)
                 << '\n';
        }
        out_ << std::flush;
        return ExitStatus::success;
    }

    int openPairing() {
        // There are two levels of failure: no reply at all, which answered() has already reported,
        // and a reply of false, which is explained below.
        const auto reply = answered(client_.proxy().OpenPairingWindow());
        if (!reply) {
            return ExitStatus::failure;
        }
        // The false carries no reason, so keyringLocked() reads the properties again to choose the
        // message. If that read fails as well, the PIN message is the one printed.
        if (!reply->value()) {
            errors_ << (keyringLocked() ? BusControlCommand::keyringLockedMessage
                                        : BusControlCommand::noPINMessage)
                    << std::endl;
            return ExitStatus::failure;
        }
        out_ << "The pairing window is open for two minutes." << std::endl;
        return ExitStatus::success;
    }

    int closePairing() {
        if (!answered(client_.proxy().ClosePairingWindow())) {
            return ExitStatus::failure;
        }
        out_ << "The pairing window is closed." << std::endl;
        return ExitStatus::success;
    }

    int forget(const std::string& id) {
        const auto values = properties();
        if (!values) {
            return ExitStatus::failure;
        }
        // An ID that does not parse leaves this empty; the lambda then matches no entry, and the
        // user gets the same "No trusted device" message as for an unknown ID.
        const auto wanted = Uuid::parse(id);
        // Kept in a named list because the iterator found below points into it and is used until
        // the last message.
        const auto listed = devices(*values);
        const auto device = std::find_if(listed.begin(), listed.end(), [&](const auto& entry) {
            return wanted && Uuid::parse(entry.id.toStdString()) == wanted;
        });
        if (device == listed.end()) {
            errors_ << "No trusted device has the ID " << id << '.' << std::endl;
            return ExitStatus::failure;
        }
        // Sends the ID as the receiver listed it, not as the user typed it; the two were matched
        // as parsed UUIDs, not as text.
        const auto reply = answered(client_.proxy().ForgetDevice(device->id));
        if (!reply) {
            return ExitStatus::failure;
        }
        if (!reply->value()) {
            if (keyringLocked()) {
                errors_ << BusControlCommand::keyringLockedMessage << std::endl;
            } else {
                errors_ << "Nimbletrace Receiver could not forget " << device->name.toStdString()
                        << ": its secret store did not take the change, so the device may still "
                           "be trusted."
                        << std::endl;
            }
            return ExitStatus::failure;
        }
        out_ << "Forgot " << device->name.toStdString() << '.' << std::endl;
        return ExitStatus::success;
    }

    int forgetAll(bool assumeYes) {
        // With assumeYes the question is skipped entirely, and so is the terminal check inside it.
        if (!assumeYes && !confirmForgetAll()) {
            return ExitStatus::failure;
        }
        const auto reply = answered(client_.proxy().ForgetAllDevices());
        if (!reply) {
            return ExitStatus::failure;
        }
        if (!reply->value()) {
            // Looks up why the request was refused. The locked keyring comes first, then the
            // receiver's own status message, then a general sentence. If this read fails,
            // properties() prints the bus error, locked stays false and message empty, so the
            // general sentence follows it.
            const auto values = properties();
            const auto message =
                values ? text(values->value(Property::StatusMessage)) : std::string();
            const bool locked = values && !values->value(Property::SecretsReadable, true).toBool();
            errors_ << (locked            ? BusControlCommand::keyringLockedMessage
                        : message.empty() ? "Nimbletrace Receiver could not forget every device."
                                          : message)
                    << std::endl;
            return ExitStatus::failure;
        }
        out_ << "Forgot all paired devices." << std::endl;
        return ExitStatus::success;
    }

    bool confirmForgetAll() {
        // Tests the process's own standard input, while the answer is read from in_; the check
        // speaks for the answer only when in_ reads that same input.
        if (!::isatty(STDIN_FILENO)) {
            errors_ << "forget-all asks before it forgets, on a terminal; add --yes to forget "
                       "all paired devices without asking."
                    << std::endl;
            return false;
        }
        // Goes to errors_, so redirecting the normal output does not hide the question. It ends
        // without a newline, hence the explicit flush.
        errors_ << BusControlCommand::forgetAllQuestion << std::flush;
        std::string answer;
        // At end of input the answer stays empty, which counts as no. The comparison is exact: "y"
        // and "Yes" confirm, while "YES" or " y" do not.
        std::getline(in_, answer);
        if (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes") {
            return true;
        }
        errors_ << "Nothing was forgotten." << std::endl;
        return false;
    }

    int invertScrolling(bool invert) {
        auto reply = client_.setInvertIncomingScrolling(invert);
        // Waited for here, ahead of answered(), so that the not-saved error can be told apart by
        // name and printed in the receiver's own words. Any other error falls through to
        // answered(), whose second wait returns at once because the reply is finished.
        reply.waitForFinished();
        if (reply.isError() &&
            reply.error().name() == QLatin1String(ReceiverBusInterface::notSavedError)) {
            errors_ << reply.error().message().toStdString() << std::endl;
            return ExitStatus::failure;
        }
        if (!answered(reply)) {
            return ExitStatus::failure;
        }
        out_ << (invert ? "Incoming scrolling is inverted." : "Incoming scrolling is not inverted.")
             << std::endl;
        return ExitStatus::success;
    }

    /// Returns once the receiver has left the bus, so a start right after finds none.
    int quit() {
        // Set up before Quit is sent; a receiver that leaves quickly could otherwise be gone
        // before anyone listens for it.
        QDBusServiceWatcher receiverGone(QString::fromLatin1(ReceiverBusInterface::serviceName),
                                         client_.connection(),
                                         QDBusServiceWatcher::WatchForUnregistration);
        // Records that the signal has already been handled. The lambda holds a reference to this
        // local, which is valid because the event loop runs only inside this function.
        bool gone = false;
        QObject::connect(&receiverGone, &QDBusServiceWatcher::serviceUnregistered,
                         QCoreApplication::instance(), [&gone] {
                             gone = true;
                             QCoreApplication::quit();
                         });
        // A receiver that ends before its reply is read has still done as asked.
        auto reply = client_.proxy().Quit();
        reply.waitForFinished();
        // An error counts as a refusal only if the receiver is still on the bus; losing the reply
        // because the receiver left is the wanted result.
        if (reply.isError() && client_.isReceiverRunning()) {
            return refusedByBus(reply.error().message());
        }
        // The loop is entered only if there is something left to wait for.
        // QCoreApplication::quit() has no effect before exec() starts, so if the signal had
        // already been handled, only the timer would end the loop.
        if (client_.isReceiverRunning() && !gone) {
            // Bounds the wait: a receiver that stays on the bus ends the loop after 10000 ms, one
            // that leaves after two seconds ends it then, through the watcher.
            QTimer::singleShot(quitWaitMilliseconds, QCoreApplication::instance(),
                               [] { QCoreApplication::quit(); });
            QCoreApplication::exec();
        }
        // Asks the bus again instead of relying on what ended the loop, since both the timer and
        // the watcher end it the same way.
        if (client_.isReceiverRunning()) {
            errors_ << "Nimbletrace Receiver was asked to quit, but it is still running."
                    << std::endl;
            return ExitStatus::failure;
        }
        out_ << "Nimbletrace Receiver has quit." << std::endl;
        return ExitStatus::success;
    }

    // Each way out returns failure, the receiver's departure included, so a caller cannot take the
    // end of the lines for a normal finish. The printer and the watcher are locals and live as
    // long as the event loop does.
    int watch(bool verbose) {
        BusEventPrinter watch(out_, verbose);
        // Subscribed before the first read, so no change falls between the two; a change
        // reported by both is printed once.
        if (!client_.watchPropertiesChanged(
                &watch, SLOT(propertiesChanged(QString, QVariantMap, QStringList)))) {
            return refusedByBus(client_.connection().lastError().message());
        }
        QObject::connect(&client_.proxy(), &ReceiverProxy::SessionEnded, &watch,
                         &BusEventPrinter::sessionEnded);
        QObject::connect(&client_.proxy(), &ReceiverProxy::SessionAuthenticated, &watch,
                         &BusEventPrinter::sessionAuthenticated);
        QDBusServiceWatcher receiverGone(QString::fromLatin1(ReceiverBusInterface::serviceName),
                                         client_.connection(),
                                         QDBusServiceWatcher::WatchForUnregistration);
        // In this function, the receiver's departure is the only thing that ends the loop; there
        // is no time limit as in quit().
        QObject::connect(&receiverGone, &QDBusServiceWatcher::serviceUnregistered,
                         QCoreApplication::instance(), [] { QCoreApplication::quit(); });
        const auto values = properties();
        if (!values) {
            return ExitStatus::failure;
        }
        // Prints the starting state and fills the printer's map, into which later change signals
        // are merged.
        watch.show(*values);
        if (client_.isReceiverRunning()) {  // else it ended before the watcher was in place
            QCoreApplication::exec();
        }
        // Whoever reads the lines learns that no more will come, and why.
        out_ << BusControlCommand::receiverGoneLine << std::endl;
        return ExitStatus::failure;
    }

    // Used to explain a refusal, so it does not go through answered(): a failed read prints
    // nothing more and simply counts as not locked.
    bool keyringLocked() {
        auto reply = client_.readProperties();
        reply.waitForFinished();
        return reply.isValid() && !reply.value().value(Property::SecretsReadable, true).toBool();
    }

    // When this is empty the bus error has already been printed, so callers can return failure
    // without a message of their own.
    std::optional<QVariantMap> properties() {
        const auto reply = answered(client_.readProperties());
        if (!reply) {
            return std::nullopt;
        }
        return reply->value();
    }

    static QList<BusTrustedDevice> devices(const QVariantMap& values) {
        // A list of structures inside a variant arrives from D-Bus still marshalled, and
        // qdbus_cast unpacks it. An absent property gives an empty list.
        return qdbus_cast<QList<BusTrustedDevice>>(values.value(Property::TrustedDevices));
    }

    static std::optional<Uuid> connectedDeviceID(const QVariantMap& values) {
        const auto status = ReceiverBusProperties::statusFrom(values);
        if (status.kind != ReceiverStatus::Kind::connected) {
            return std::nullopt;
        }
        return status.deviceID;
    }

    /// The receiver's answer once it came, or nothing after the bus's error was printed.
    template <typename... Types>
    std::optional<QDBusPendingReply<Types...>> answered(QDBusPendingReply<Types...> reply) {
        // Blocks until the reply or an error is there. Only bus errors are caught here; a reply
        // whose value is false comes back as an answer, and the caller has to look at value().
        reply.waitForFinished();
        if (reply.isError()) {
            refusedByBus(reply.error().message());
            return std::nullopt;
        }
        return reply;
    }

    // Returns the failure status so that a verb can print and leave in one statement; answered()
    // uses it for the message alone.
    int refusedByBus(const QString& message) {
        errors_ << "Nimbletrace Receiver did not answer: " << message.toStdString() << std::endl;
        return ExitStatus::failure;
    }

    // The session holds references only, so the client and the three streams must outlive it.
    // run() below makes it as a temporary, which ends with the verb.
    const ReceiverBusClient& client_;
    std::istream& in_;
    std::ostream& out_;
    std::ostream& errors_;
};

}  // namespace

std::string BusControlCommand::noSessionBusMessage(const std::string& problem) {
    return "No session bus could be reached (" + problem +
           "), so no running receiver can be asked.";
}

int BusControlCommand::run(const ReceiverOptions& options, std::istream& in, std::ostream& out,
                           std::ostream& errors) {
    QString problem;
    // Fills problem with the reason when no connection results; the message below quotes it.
    const auto connection = SessionBus::connect(problem);
    if (!connection) {
        errors << noSessionBusMessage(problem.toStdString()) << std::endl;
        return ExitStatus::failure;
    }
    const ReceiverBusClient client(*connection);
    // Checked once for all verbs. A receiver that leaves after this check shows up as a bus error
    // in the verb's own call.
    if (!client.isReceiverRunning()) {
        errors << notRunningMessage << std::endl;
        return ExitStatus::failure;
    }
    return ControlSession(client, in, out, errors).run(options);
}

}  // namespace nimbletrace
