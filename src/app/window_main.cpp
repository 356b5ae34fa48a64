// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The window program: started by nimbletrace-receiver for a window start (same options), by
// the desktop through D-Bus activation, or by the background receiver to show itself.
#include <iostream>
#include <string_view>
#include <vector>

#include "app/ReceiverOptions.hpp"
#include "app/WindowApplication.hpp"

int main(int argc, char** argv) {
    using nimbletrace::ReceiverOptions;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto parsed = ReceiverOptions::parse(arguments);
    if (!parsed.options || parsed.options->mode != ReceiverOptions::Mode::window) {
        std::cerr << "nimbletrace-receiver-window: "
                  << (parsed.options ? "only opens the window; run nimbletrace-receiver instead."
                                     : parsed.error)
                  << std::endl;
        return 2;
    }
    return nimbletrace::WindowApplication::run(argc, argv, *parsed.options);
}
