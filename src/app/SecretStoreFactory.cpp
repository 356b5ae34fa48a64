#include "app/SecretStoreFactory.hpp"

#include "adapters/secret_file/FileSecretItemAccess.hpp"
#include "adapters/secret_service/LibsecretItemAccess.hpp"

namespace nimbletrace {
namespace {

std::unique_ptr<SecretItemAccess> makeFileBackend(std::string& errorText) {
    const auto folder = FileSecretItemAccess::defaultFolder();
    if (!folder) {
        errorText =
            "Cannot choose a folder for the secret store: neither XDG_DATA_HOME nor HOME is an "
            "absolute path.";
        return nullptr;
    }
    return std::make_unique<FileSecretItemAccess>(*folder);
}

}  // namespace

std::optional<SecretStoreKind> parseSecretStoreKind(std::string_view text) {
    if (text == "auto") {
        return SecretStoreKind::automatic;
    }
    if (text == "secret-service") {
        return SecretStoreKind::secretService;
    }
    if (text == "file") {
        return SecretStoreKind::file;
    }
    return std::nullopt;
}

std::unique_ptr<SecretItemAccess> makeSecretItemAccess(SecretStoreKind kind,
                                                       std::string& errorText) {
    switch (kind) {
        case SecretStoreKind::automatic:
            if (LibsecretItemAccess::isAvailable()) {
                return std::make_unique<LibsecretItemAccess>();
            }
            return makeFileBackend(errorText);
        case SecretStoreKind::secretService:
            if (LibsecretItemAccess::isAvailable()) {
                return std::make_unique<LibsecretItemAccess>();
            }
            errorText =
                "No Secret Service answers on the session bus (is gnome-keyring or another "
                "keyring running?). Start one, or use --secret-store file.";
            return nullptr;
        case SecretStoreKind::file:
            return makeFileBackend(errorText);
    }
    return nullptr;
}

}  // namespace nimbletrace
