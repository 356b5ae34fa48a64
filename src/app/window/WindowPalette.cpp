/*
 * Stores the dark flag and signals only when it really flips.
 */
#include "app/window/WindowPalette.hpp"

namespace nimbletrace {

void WindowPalette::setDark(bool dark) {
    if (dark == isDark_) {
        return;
    }
    isDark_ = dark;
    Q_EMIT appearanceChanged();
}

}  // namespace nimbletrace
