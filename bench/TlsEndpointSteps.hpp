// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <poll.h>

#include "adapters/tls_asio/TlsEndpoint.hpp"

namespace nimbletrace::bench {

/// Steps a non-blocking endpoint until `step` is done, waiting in poll() for what it asks: the
/// benches' blocking form of TlsEndpoint. The outcome that ended it.
template <typename Step>
TlsEndpoint::Outcome untilDone(TlsEndpoint& endpoint, Step step) {
    while (true) {
        const TlsEndpoint::Outcome outcome = step();
        if (outcome != TlsEndpoint::Outcome::wantRead &&
            outcome != TlsEndpoint::Outcome::wantWrite) {
            return outcome;
        }
        pollfd ready{
            endpoint.descriptor(),
            static_cast<short>(outcome == TlsEndpoint::Outcome::wantRead ? POLLIN : POLLOUT), 0};
        if (poll(&ready, 1, -1) < 0) {
            return TlsEndpoint::Outcome::failed;
        }
    }
}

}  // namespace nimbletrace::bench
