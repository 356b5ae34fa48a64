#include "app/SetPINCommand.hpp"

#include <string>

#include "adapters/dbus/ReceiverBusClient.hpp"
#include "adapters/dbus/SessionBus.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"
#include "core/trust/ConnectionPINStore.hpp"

namespace nimbletrace {
namespace {

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;

/// The running receiver, when there is one.
std::optional<ReceiverBusClient> runningReceiver() {
    QString problem;
    auto connection = SessionBus::connect(problem);
    if (!connection) {
        return std::nullopt;
    }
    ReceiverBusClient client(*connection);
    if (!client.isReceiverRunning()) {
        return std::nullopt;
    }
    return client;
}

int saveThroughReceiver(const ReceiverBusClient& receiver, const std::string& pin,
                        std::ostream& errors) {
    const auto reply =
        receiver.call(QStringLiteral("SaveConnectionPIN"), {QString::fromStdString(pin)});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // The bus's message never holds the PIN: the receiver does not repeat arguments.
        errors << "Nimbletrace Receiver did not answer: " << reply.errorMessage().toStdString()
               << std::endl;
        return exitFailure;
    }
    if (reply.arguments().size() != 1 || !reply.arguments().constFirst().toBool()) {
        errors << SetPINCommand::saveFailureMessage << std::endl;
        return exitFailure;
    }
    return exitSuccess;
}

}  // namespace

std::optional<std::string> SetPINCommand::readPIN(std::istream& in, std::ostream&) {
    std::string pin;
    std::getline(in, pin);
    if (!pin.empty() && pin.back() == '\r') {
        pin.pop_back();
    }
    return pin;
}

int SetPINCommand::run(const ReceiverOptions& options, std::istream& in, std::ostream&,
                       std::ostream& errors) {
    const auto pin = readPIN(in, errors);
    if (!pin) {
        return exitFailure;
    }
    if (!ConnectionPINPolicy::isAcceptable(*pin)) {
        errors << rulesMessage << std::endl;
        return exitFailure;
    }
    if (const auto receiver = runningReceiver()) {
        return saveThroughReceiver(*receiver, *pin, errors);
    }
    std::string errorText;
    auto items = makeSecretItemAccess(options.secretStore, errorText);
    if (!items) {
        errors << errorText << std::endl;
        return exitFailure;
    }
    return saveToStore(*items, *pin, errors);
}

int SetPINCommand::saveToStore(SecretItemAccess& items, const std::string& pin,
                               std::ostream& errors) {
    if (!ConnectionPINStore::standard(items).save(pin)) {
        errors << saveFailureMessage << std::endl;
        return exitFailure;
    }
    return exitSuccess;
}

}  // namespace nimbletrace
