#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ports/SecretItemAccess.hpp"

namespace nimbletrace {

/// Where secret items live: chosen once at start-up, here and nowhere else.
enum class SecretStoreKind {
    automatic,      // the Secret Service when one answers on the session bus, else files
    secretService,  // the Secret Service only
    file,           // files in the user's private data folder only
};

/// "auto", "secret-service" or "file"; anything else is nothing.
std::optional<SecretStoreKind> parseSecretStoreKind(std::string_view text);

/// The backend of that kind, or nothing with a message for the user in errorText.
std::unique_ptr<SecretItemAccess> makeSecretItemAccess(SecretStoreKind kind,
                                                       std::string& errorText);

}  // namespace nimbletrace
