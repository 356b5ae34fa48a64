// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ReceiverControlCommand.hpp"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusServiceWatcher>
#include <QDateTime>
#include <QTimer>
#include <string>

#include "adapters/dbus/BusTrustedDevice.hpp"
#include "adapters/dbus/ReceiverBusClient.hpp"
#include "adapters/dbus/ReceiverBusInterface.hpp"
#include "adapters/dbus/SessionBus.hpp"
#include "app/HeadlessEventPrinter.hpp"
#include "app/ReceiverWatch.hpp"
#include "core/common/Uuid.hpp"

namespace nimbletrace {
namespace {

// Carries one command-line verb to the running receiver over the session bus and turns the answer
// into printed text and an exit code. ReceiverControlCommand::run connects, checks that a receiver
// is there and hands the verb to a ControlSession, which runs one member function for it. Most
// verbs go through call() or properties(), which print a bus error themselves, so the verb only
// has to return exitRefused. Answers go to out; problems and the confirmation question go to
// errors. Quitting and watching also run the Qt event loop, because they wait for the receiver to
// leave the bus.
constexpr int exitSuccess = 0;
constexpr int exitRefused = 1;
// Quitting closes every session and the listener: quick, but not instant on a loaded system.
constexpr int quitWaitMilliseconds = 10000;

using Verb = ReceiverOptions::Verb;

std::string text(const QVariant& value) {
    return value.toString().toStdString();
}

/// One verb's conversation with the running receiver.
class ControlSession {
  public:
    // Keeps references only, so the client and the three streams must outlive the session.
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
                return watch();
            case Verb::quit:
                return quit();
        }
        // Reached only by a verb without a case above: nothing is printed and the exit code is 1.
        return exitRefused;
    }

  private:
    int status() {
        const auto values = properties();
        if (!values) {
            return exitRefused;
        }
        // A missing or non-numeric port reads as 0, which leaves the listening line out while the
        // status and pairing lines are still printed.
        const auto port = (*values).value(QStringLiteral("ListeningPort")).toUInt();
        out_ << HeadlessEventPrinter::statusLine(ReceiverControlCommand::statusFrom(*values))
             << '\n';
        if (port > 0) {
            out_ << HeadlessEventPrinter::listeningLine(static_cast<std::uint16_t>(port)) << '\n';
        }
        out_ << HeadlessEventPrinter::pairingLine(
                    (*values).value(QStringLiteral("PairingWindowOpen")).toBool())
             << std::endl;
        return exitSuccess;
    }

    // Prints ID, name and last-seen time separated by tabs. An empty list prints nothing and still
    // succeeds.
    int listDevices() {
        const auto values = properties();
        if (!values) {
            return exitRefused;
        }
        for (const auto& device : devices(*values)) {
            out_ << device.id.toStdString() << '\t' << device.name.toStdString() << '\t'
                 << lastSeenText(device.lastSeenAt) << '\n';
        }
        out_ << std::flush;
        return exitSuccess;
    }

    int openPairing() {
        const auto reply = call(QStringLiteral("OpenPairingWindow"));
        if (!reply) {
            return exitRefused;
        }
        // An answer of false is the receiver's refusal, not a bus error; call() has already dealt
        // with those.
        if (!reply->toBool()) {
            errors_ << "No valid Connection PIN is stored. Set one with --set-pin first."
                    << std::endl;
            return exitRefused;
        }
        // The two minutes are fixed text, not taken from the reply, so this line has to change
        // along with the receiver's window length.
        out_ << "The pairing window is open for two minutes." << std::endl;
        return exitSuccess;
    }

    int closePairing() {
        // This method returns no value, so answers is false; with the default, call() would take
        // the empty reply for a failure.
        if (!call(QStringLiteral("ClosePairingWindow"), {}, false)) {
            return exitRefused;
        }
        out_ << "The pairing window is closed." << std::endl;
        return exitSuccess;
    }

    // Looks the device up before asking, so an unknown ID gets its own message and the name is at
    // hand for the output.
    int forget(const std::string& id) {
        const auto values = properties();
        if (!values) {
            return exitRefused;
        }
        // Both IDs are parsed, so they are compared by value and not by spelling. The test of
        // `wanted` matters: without it, an unreadable typed ID would equal an unreadable listed
        // one, since two empty optionals compare equal.
        const auto wanted = Uuid::parse(id);
        const auto listed = devices(*values);
        const auto device = std::find_if(listed.begin(), listed.end(), [&](const auto& entry) {
            return wanted && Uuid::parse(entry.id.toStdString()) == wanted;
        });
        if (device == listed.end()) {
            errors_ << "No trusted device has the ID " << id << '.' << std::endl;
            return exitRefused;
        }
        // Sends the ID as the receiver listed it, not as it was typed.
        const auto reply = call(QStringLiteral("ForgetDevice"), {device->id});
        if (!reply) {
            return exitRefused;
        }
        if (!reply->toBool()) {
            errors_ << "Nimbletrace Receiver could not forget " << device->name.toStdString()
                    << ". Try again." << std::endl;
            return exitRefused;
        }
        out_ << "Forgot " << device->name.toStdString() << '.' << std::endl;
        return exitSuccess;
    }

    int forgetAll(bool assumeYes) {
        if (!assumeYes && !confirmForgetAll()) {
            return exitRefused;
        }
        const auto reply = call(QStringLiteral("ForgetAllDevices"));
        if (!reply) {
            return exitRefused;
        }
        if (!reply->toBool()) {
            // The reply says only true or false, so the reason is read from StatusMessage
            // afterwards. If that read fails or the message is empty, the general sentence is
            // printed instead.
            const auto values = properties();
            const auto message =
                values ? text(values->value(QStringLiteral("StatusMessage"))) : std::string();
            errors_ << (message.empty() ? "Nimbletrace Receiver could not forget every device."
                                        : message)
                    << std::endl;
            return exitRefused;
        }
        out_ << "Forgot all paired devices." << std::endl;
        return exitSuccess;
    }

    bool confirmForgetAll() {
        // Tests the process's standard input, not in_, so a piped "y" is not accepted as consent
        // and --yes is needed there.
        if (!::isatty(STDIN_FILENO)) {
            errors_ << "--forget-all asks before it forgets, on a terminal; add --yes to forget "
                       "all paired devices without asking."
                    << std::endl;
            return false;
        }
        // Goes to errors so the question stays out of redirected output, and is flushed because it
        // ends without a newline.
        errors_ << ReceiverControlCommand::forgetAllQuestion << std::flush;
        std::string answer;
        // At end of input the answer stays empty, which counts as no. Only the four exact
        // spellings below agree; "YES" or " y" declines.
        std::getline(in_, answer);
        if (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes") {
            return true;
        }
        errors_ << "Nothing was forgotten." << std::endl;
        return false;
    }

    int invertScrolling(bool invert) {
        const auto reply =
            client_.setProperty(QStringLiteral("InvertIncomingScrolling"), QVariant(invert));
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return refusedByBus(reply.errorMessage());
        }
        // Reports the value that was sent; the property is not read back.
        out_ << (invert ? "Incoming scrolling is inverted." : "Incoming scrolling is not inverted.")
             << std::endl;
        return exitSuccess;
    }

    /// Returns once the receiver has left the bus, so a start right after finds none.
    int quit() {
        // Watching starts before Quit is sent; a receiver that left in between would otherwise
        // give no signal to wait for.
        QDBusServiceWatcher receiverGone(QString::fromLatin1(ReceiverBusInterface::serviceName),
                                         client_.connection(),
                                         QDBusServiceWatcher::WatchForUnregistration);
        // Records a signal delivered before the event loop starts. QCoreApplication::quit() has no
        // effect at that point, so entering the loop afterwards would wait for the full timeout.
        bool gone = false;
        QObject::connect(&receiverGone, &QDBusServiceWatcher::serviceUnregistered,
                         QCoreApplication::instance(), [&gone] {
                             gone = true;
                             QCoreApplication::quit();
                         });
        // A receiver that ends before its reply is read has still done as asked.
        const auto reply = client_.call(QStringLiteral("Quit"));
        if (reply.type() != QDBusMessage::ReplyMessage && client_.isReceiverRunning()) {
            return refusedByBus(reply.errorMessage());
        }
        if (client_.isReceiverRunning() && !gone) {
            // Bounds the wait: the loop ends on the unregistration signal or after 10000 ms,
            // whichever comes first.
            QTimer::singleShot(quitWaitMilliseconds, QCoreApplication::instance(),
                               [] { QCoreApplication::quit(); });
            QCoreApplication::exec();
        }
        // The loop does not say which of the two ended it, so the bus is asked again.
        if (client_.isReceiverRunning()) {
            errors_ << "Nimbletrace Receiver was asked to quit, but it is still running."
                    << std::endl;
            return exitRefused;
        }
        out_ << "Nimbletrace Receiver has quit." << std::endl;
        return exitSuccess;
    }

    int watch() {
        // Receives the bus signals, so it has to live until the event loop returns.
        ReceiverWatch watch(out_);
        // Subscribed before the first read, so no change falls between the two; a change
        // reported by both is printed once.
        if (!client_.watchPropertiesChanged(
                &watch, SLOT(propertiesChanged(QString, QVariantMap, QStringList)))) {
            return refusedByBus(client_.connection().lastError().message());
        }
        QDBusServiceWatcher receiverGone(QString::fromLatin1(ReceiverBusInterface::serviceName),
                                         client_.connection(),
                                         QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(&receiverGone, &QDBusServiceWatcher::serviceUnregistered,
                         QCoreApplication::instance(), [] { QCoreApplication::quit(); });
        const auto values = properties();
        if (!values) {
            return exitRefused;
        }
        watch.show(*values);
        // Without this check the loop below could wait forever for a signal that was sent before
        // anyone listened.
        if (!client_.isReceiverRunning()) {
            return exitSuccess;  // it ended before the watcher was in place
        }
        // When the receiver leaves the bus, quit() ends the loop with 0, the same value as
        // exitSuccess.
        return QCoreApplication::exec();
    }

    // Reads all properties in one call, so a verb's lines come from one snapshot. On failure the
    // error is already printed and callers just return.
    std::optional<QVariantMap> properties() {
        QString problem;
        auto values = client_.properties(problem);
        if (!values) {
            refusedByBus(problem);
        }
        return values;
    }

    static QList<BusTrustedDevice> devices(const QVariantMap& values) {
        // The list arrives as a marshalled D-Bus argument, which qdbus_cast unpacks; a missing
        // property gives an empty list.
        return qdbus_cast<QList<BusTrustedDevice>>(values.value(QStringLiteral("TrustedDevices")));
    }

    // Zero stands for a device not seen yet. Other values are shown in local time to the second:
    // 1700000000000 gives 2023-11-14T22:13:20 where local time is UTC.
    static std::string lastSeenText(qint64 unixMilliseconds) {
        if (unixMilliseconds == 0) {
            return "never";
        }
        return QDateTime::fromMSecsSinceEpoch(unixMilliseconds).toString(Qt::ISODate).toStdString();
    }

    /// The method's answer (an empty variant for a method without one), or nothing after the
    /// bus's error was printed.
    std::optional<QVariant> call(const QString& method, const QVariantList& arguments = {},
                                 bool answers = true) {
        const auto reply = client_.call(method, arguments);
        // Requiring exactly one argument here is what allows constFirst() below.
        if (reply.type() != QDBusMessage::ReplyMessage ||
            (answers && reply.arguments().size() != 1)) {
            refusedByBus(reply.errorMessage());
            return std::nullopt;
        }
        // The empty variant still sits in an engaged optional, so callers must test the optional
        // for success, not its content.
        return answers ? reply.arguments().constFirst() : QVariant();
    }

    // Returns the exit code so a verb can report and leave in one statement; call() and
    // properties() ignore it.
    int refusedByBus(const QString& message) {
        errors_ << "Nimbletrace Receiver did not answer: " << message.toStdString() << std::endl;
        return exitRefused;
    }

    const ReceiverBusClient& client_;
    std::istream& in_;
    std::ostream& out_;
    std::ostream& errors_;
};

}  // namespace

// A missing or unknown Status falls through to stopped.
ReceiverStatus ReceiverControlCommand::statusFrom(const QVariantMap& properties) {
    const auto kind = properties.value(QStringLiteral("Status")).toString();
    if (kind == QLatin1String("connected")) {
        // An unreadable ID becomes a default Uuid, so the status still says connected and keeps
        // the device's name.
        const auto id = Uuid::parse(text(properties.value(QStringLiteral("ConnectedDeviceID"))));
        return ReceiverStatus::connected(
            id.value_or(Uuid()), text(properties.value(QStringLiteral("ConnectedDeviceName"))));
    }
    if (kind == QLatin1String("failed")) {
        return ReceiverStatus::failed(text(properties.value(QStringLiteral("StatusMessage"))));
    }
    if (kind == QLatin1String("waiting")) {
        return ReceiverStatus::waiting();
    }
    return ReceiverStatus::stopped();
}

int ReceiverControlCommand::run(const ReceiverOptions& options, std::istream& in, std::ostream& out,
                                std::ostream& errors) {
    QString problem;
    const auto connection = SessionBus::connect(problem);
    if (!connection) {
        errors << notRunningMessage << std::endl;
        return exitRefused;
    }
    const ReceiverBusClient client(*connection);
    // Holds only for this moment: a receiver that leaves later shows up as a bus error inside the
    // verb.
    if (!client.isReceiverRunning()) {
        errors << notRunningMessage << std::endl;
        return exitRefused;
    }
    return ControlSession(client, in, out, errors).run(options);
}

}  // namespace nimbletrace
