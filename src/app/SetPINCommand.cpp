#include "app/SetPINCommand.hpp"

#include <string>

#include "core/trust/ConnectionPINPolicy.hpp"
#include "core/trust/ConnectionPINStore.hpp"

namespace nimbletrace {

int SetPINCommand::run(SecretItemAccess& items, std::istream& in, std::ostream& errors) {
    std::string pin;
    std::getline(in, pin);
    if (!pin.empty() && pin.back() == '\r') {
        pin.pop_back();
    }
    if (!ConnectionPINPolicy::isAcceptable(pin)) {
        errors << rulesMessage << std::endl;
        return 1;
    }
    if (!ConnectionPINStore::standard(items).save(pin)) {
        errors << saveFailureMessage << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace nimbletrace
