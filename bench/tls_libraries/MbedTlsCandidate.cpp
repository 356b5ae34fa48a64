// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "MbedTlsCandidate.hpp"

#include <mbedtls/ssl.h>
#include <mbedtls/version.h>
#include <poll.h>

#include <cstdio>
#include <stdexcept>

#include "TlsEndpointSteps.hpp"
#include "adapters/tls_asio/PskTlsConfiguration.hpp"
#include "adapters/tls_asio/ServerTlsContext.hpp"
#include "adapters/tls_asio/TlsEndpoint.hpp"

namespace nimbletrace::bench {
namespace {

// The handshake, then one byte each way: the client's first.
bool handshakeAndExchange(TlsEndpoint& endpoint, bool isServer) {
    using Outcome = TlsEndpoint::Outcome;
    if (untilDone(endpoint, [&] { return endpoint.handshake(); }) != Outcome::done) {
        return false;
    }
    std::uint8_t byte = 'x';
    const auto send = [&] { return endpoint.write(&byte, 1).outcome; };
    const auto receive = [&] { return endpoint.read(&byte, 1).outcome; };
    if (isServer) {
        return untilDone(endpoint, receive) == Outcome::done &&
               untilDone(endpoint, send) == Outcome::done;
    }
    return untilDone(endpoint, send) == Outcome::done &&
           untilDone(endpoint, receive) == Outcome::done;
}

}  // namespace

MbedTlsCandidate::MbedTlsCandidate(const PskCredential& credential) {
    TLSParameters parameters;
    parameters.preSharedKeys.push_back({credential.identity, credential.key});
    auto creation = ServerTlsContext::make(parameters);
    std::string errorText;
    client_ = PskTlsConfiguration::make(PskTlsConfiguration::Role::client, errorText);
    if (!creation.context || !client_ ||
        mbedtls_ssl_conf_psk(client_->native(), credential.key.data(), credential.key.size(),
                             credential.identity.data(), credential.identity.size()) != 0) {
        throw std::runtime_error("mbed TLS setup failed: " + creation.errorText + errorText);
    }
    server_ = std::move(creation.context);
}

MbedTlsCandidate::~MbedTlsCandidate() = default;

std::string MbedTlsCandidate::name() const {
    return std::string("mbed TLS ") + MBEDTLS_VERSION_STRING;
}

bool MbedTlsCandidate::serve(int descriptor) {
    auto endpoint = TlsEndpoint::make(server_->configuration(), descriptor);
    return endpoint && handshakeAndExchange(*endpoint, true);
}

bool MbedTlsCandidate::connect(int descriptor) {
    auto endpoint = TlsEndpoint::make(client_, descriptor);
    return endpoint && handshakeAndExchange(*endpoint, false);
}

}  // namespace nimbletrace::bench
