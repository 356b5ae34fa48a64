#include "app/ReceiverPlatform.hpp"

#include <cstdlib>

#include "adapters/avahi/AvahiServiceAdvertiser.hpp"
#include "adapters/avahi/LocalComputerName.hpp"
#include "adapters/qt/QtPreferences.hpp"
#include "adapters/qt/QtScheduler.hpp"
#include "adapters/tls_asio/AsioTlsTransport.hpp"
#include "adapters/x11/X11PointerPermission.hpp"
#include "adapters/x11/XTestDisplayOwner.hpp"
#include "adapters/x11/XTestPointerSink.hpp"
#include "app/DisabledPointer.hpp"

namespace nimbletrace {

std::unique_ptr<ReceiverPlatform> ReceiverPlatform::make(const ReceiverOptions& options,
                                                         std::string& errorText) {
    std::unique_ptr<ReceiverPlatform> platform(new ReceiverPlatform);
    platform->scheduler_ = std::make_unique<QtScheduler>();
    platform->secretItems_ = makeSecretItemAccess(options.secretStore, errorText);
    if (!platform->secretItems_) {
        return nullptr;
    }
    if (!platform->choosePointer(options.pointer, errorText)) {
        return nullptr;
    }
    platform->transport_ = std::make_unique<AsioTlsTransport>(*platform->scheduler_);
    platform->advertiser_ = std::make_unique<AvahiServiceAdvertiser>();
    platform->preferences_ = std::make_unique<QtPreferences>();
    platform->instanceName_ = localComputerName();
    return platform;
}

ReceiverPlatform::~ReceiverPlatform() = default;

bool ReceiverPlatform::choosePointer(PointerBackendChoice choice, std::string& errorText) {
    const char* display = std::getenv("DISPLAY");
    const bool wantX11 = choice == PointerBackendChoice::x11 ||
                         (choice == PointerBackendChoice::automatic && display && *display);
    if (wantX11) {
        auto display = std::make_shared<XTestDisplayOwner>();
        if (display->display() != nullptr) {
            pointerSink_ = std::make_unique<XTestPointerSink>(display);
            pointerPermission_ = std::make_unique<X11PointerPermission>(display);
            return true;
        }
        if (choice == PointerBackendChoice::x11) {
            errorText = "Could not open the X display, or it does not offer the XTEST extension.";
            return false;
        }
    }
    auto disabled = std::make_unique<DisabledPointer>();
    pointerPermission_ = std::make_unique<DisabledPointer>();
    pointerSink_ = std::move(disabled);
    return true;
}

}  // namespace nimbletrace
