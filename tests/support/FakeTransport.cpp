// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "support/FakeTransport.hpp"

#include <algorithm>

namespace nimbletrace::testing {

FakeTransportListener::~FakeTransportListener() {
    std::erase(owner_.live, this);
}

Transport::Creation FakeTransport::makeListener(const TLSParameters& parameters,
                                                std::uint16_t port) {
    if (creationsToFail > 0) {
        --creationsToFail;
        ++failedCreationCount;
        return {nullptr, "The port is already in use."};
    }
    auto listener =
        std::make_unique<FakeTransportListener>(*this, parameters, port != 0 ? port : nextPort++);
    live.push_back(listener.get());
    ++createdCount;
    return {std::move(listener), {}};
}

}  // namespace nimbletrace::testing
