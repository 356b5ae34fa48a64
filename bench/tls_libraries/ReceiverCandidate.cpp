// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2027 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ReceiverCandidate.hpp"

#include <poll.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "TlsEndpointSteps.hpp"
#include "adapters/tls_asio/PskTlsConfiguration.hpp"
#include "adapters/tls_asio/ServerTlsContext.hpp"
#include "adapters/tls_asio/TlsEndpoint.hpp"

namespace nimbletrace::bench {
namespace {

// The handshake, then the exchange: the client's records, the server's one byte.
bool handshakeAndExchange(TlsEndpoint& endpoint, const Exchange& exchange,
                          double* handshakeDoneMs) {
    using Outcome = TlsEndpoint::Outcome;
    // Each step is passed as a callable, not as a result, so untilDone decides when the endpoint
    // is called.
    if (untilDone(endpoint, [&] { return endpoint.handshake(); }) != Outcome::done) {
        return false;
    }
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(exchange.recordBytes, 4096), 'x');
    // Only the server's end passes a pointer, so it selects the role as well as receiving the
    // time.
    if (handshakeDoneMs != nullptr) {
        *handshakeDoneMs = threadCpuMs();
        std::size_t received = 0;
        while (received < exchange.totalBytes()) {
            // The lambda can return only an Outcome, so the byte count leaves through this
            // captured variable. Each call overwrites it, and it is added to received only after
            // the read is done.
            std::size_t count = 0;
            if (untilDone(endpoint, [&] {
                    const auto transfer = endpoint.read(buffer.data(), buffer.size());
                    count = transfer.count;
                    return transfer.outcome;
                }) != Outcome::done) {
                return false;
            }
            received += count;
        }
        return untilDone(endpoint, [&] { return endpoint.write(buffer.data(), 1).outcome; }) ==
               Outcome::done;
    }
    // The client sends everything before it reads, so its final one-byte read completes only once
    // the server has taken in all records. With 100 records of 60 bytes, the server answers after
    // 6000 bytes.
    for (int record = 0; record < exchange.records; ++record) {
        if (untilDone(endpoint, [&] {
                return endpoint.write(buffer.data(), exchange.recordBytes).outcome;
            }) != Outcome::done) {
            return false;
        }
    }
    return untilDone(endpoint, [&] { return endpoint.read(buffer.data(), 1).outcome; }) ==
           Outcome::done;
}

}  // namespace

// Builds the server from a TLSParameters holding the one key, and the client from a
// PskTlsConfiguration given the same identity and key, so the two ends match.
ReceiverCandidate::ReceiverCandidate(const PskCredential& credential) {
    TLSParameters parameters;
    parameters.preSharedKeys.push_back({credential.identity, credential.key});
    auto creation = ServerTlsContext::make(parameters);
    std::string errorText;
    client_ = PskTlsConfiguration::make(PskTlsConfiguration::Role::client, errorText);
    // A view of the identity's bytes, not a copy: it is valid only while the caller's credential
    // lives.
    const std::string_view identity(reinterpret_cast<const char*>(credential.identity.data()),
                                    credential.identity.size());
    // The order matters: client_ is tested for null before setClientCredential is called through
    // it. Either side's failure ends in the same exception, which joins both error texts.
    if (!creation.context || !client_ ||
        !client_->setClientCredential(identity, credential.key, errorText)) {
        throw std::runtime_error("receiver's TLS setup failed: " + creation.errorText + errorText);
    }
    server_ = std::move(creation.context);
}

ReceiverCandidate::~ReceiverCandidate() = default;

std::string ReceiverCandidate::name() const {
    return "receiver (wolfSSL)";
}

bool ReceiverCandidate::serve(int descriptor, const Exchange& exchange, double& handshakeDoneMs) {
    // A new endpoint is made for each connection from the shared configuration; a null one counts
    // as a failed session.
    auto endpoint = TlsEndpoint::make(server_->configuration(), descriptor);
    return endpoint && handshakeAndExchange(*endpoint, exchange, &handshakeDoneMs);
}

bool ReceiverCandidate::connect(int descriptor, const Exchange& exchange) {
    auto endpoint = TlsEndpoint::make(client_, descriptor);
    return endpoint && handshakeAndExchange(*endpoint, exchange, nullptr);
}

}  // namespace nimbletrace::bench
