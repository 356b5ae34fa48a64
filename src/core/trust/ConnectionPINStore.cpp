#include "core/trust/ConnectionPINStore.hpp"

#include <utility>

#include "core/ApplicationIdentifier.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"

namespace nimbletrace {
namespace {

constexpr std::string_view serviceSuffix = ".receiver.connection-pin";
constexpr std::string_view standardAccount = "native-pairing-pin";

}  // namespace

ConnectionPINStore::ConnectionPINStore(SecretItemAccess& items, std::string service,
                                       std::string account)
    : items_(&items), service_(std::move(service)), account_(std::move(account)) {}

ConnectionPINStore ConnectionPINStore::standard(SecretItemAccess& items) {
    return ConnectionPINStore(items,
                              std::string(applicationIdentifier) + std::string(serviceSuffix),
                              std::string(standardAccount));
}

std::optional<std::string> ConnectionPINStore::load() const {
    const std::optional<Bytes> data = items_->readData(service_, account_);
    if (!data) {
        return std::nullopt;
    }
    // The rules accept ASCII digits only, so bytes that are not valid UTF-8 fail them too.
    std::string pin(data->begin(), data->end());
    if (!ConnectionPINPolicy::isAcceptable(pin)) {
        return std::nullopt;
    }
    return pin;
}

bool ConnectionPINStore::save(std::string_view pin) const {
    if (!ConnectionPINPolicy::isAcceptable(pin)) {
        return false;
    }
    return items_->writeData(Bytes(pin.begin(), pin.end()), service_, account_);
}

}  // namespace nimbletrace
