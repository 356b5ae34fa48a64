#include "adapters/x11/X11PointerPermission.hpp"

#include <utility>

#include "adapters/x11/XTestDisplay.hpp"

namespace nimbletrace {

X11PointerPermission::X11PointerPermission(std::optional<std::string> displayName)
    : displayName_(std::move(displayName)) {}

bool X11PointerPermission::isGranted() {
    const char* name = displayName_ ? displayName_->c_str() : nullptr;
    return XTestDisplay::open(name) != nullptr;
}

void X11PointerPermission::request() {}

}  // namespace nimbletrace
