#include "adapters/x11/XTestDisplayOwner.hpp"

#include <X11/Xlib.h>

#include <utility>

#include "adapters/x11/XTestDisplay.hpp"

namespace nimbletrace {

XTestDisplayOwner::XTestDisplayOwner(std::optional<std::string> displayName)
    : displayName_(std::move(displayName)) {}

XTestDisplayOwner::~XTestDisplayOwner() = default;

XTestDisplay* XTestDisplayOwner::display() {
    if (display_ && display_->isLost()) {
        display_.reset();
    }
    if (!display_) {
        display_ = XTestDisplay::open(displayName_ ? displayName_->c_str() : nullptr);
    }
    return display_.get();
}

XTestDisplay* XTestDisplayOwner::checkedDisplay() {
    if (display_ && !display_->isLost()) {
        // A lost server shows only as a failed read or write; the reply to this proves it is
        // there, its absence marks the connection lost.
        XSync(display_->handle(), False);
    }
    return display();
}

}  // namespace nimbletrace
