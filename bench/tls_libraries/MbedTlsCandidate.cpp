// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "MbedTlsCandidate.hpp"

#include <mbedtls/dhm.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/version.h>
#include <sys/random.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace nimbletrace::bench {
namespace {

// Runs either end of a pre-shared-key TLS session on a connected socket, from two configurations
// built once and reused by each session. The constructor fills both through configure; serve and
// connect pass the matching one to run, which makes a fresh session, shakes hands, checks the
// suite and moves the exchange's bytes. During a handshake the library calls back into
// systemRandom for random bytes and, on the server, into serverKey for the key. The library keeps
// a pointer to the suite list instead of copying it, hence the static storage; the zero ends the
// list.
constexpr int suites[] = {0x00AA, 0};  // TLS_DHE_PSK_WITH_AES_128_GCM_SHA256
constexpr unsigned char ffdhe2048Prime[] = MBEDTLS_DHM_RFC7919_FFDHE2048_P_BIN;
constexpr unsigned char ffdhe2048Generator[] = MBEDTLS_DHM_RFC7919_FFDHE2048_G_BIN;

// One getrandom call may give fewer bytes than asked for, so the loop asks for the rest: if 300
// are wanted and 256 come, the next call fills the last 44. A negative result becomes an error,
// never a short fill.
int systemRandom(void*, unsigned char* output, std::size_t length) {
    for (std::size_t filled = 0; filled < length;) {
        const ssize_t got = getrandom(output + filled, length - filled, 0);
        if (got < 0) {
            return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
        }
        filled += static_cast<std::size_t>(got);
    }
    return 0;
}

int serverKey(void* context, mbedtls_ssl_context* ssl, const unsigned char* identity,
              std::size_t length) {
    const auto& credential = *static_cast<const PskCredential*>(context);
    // The lengths are compared first, so memcmp never reads past either identity; a mere prefix of
    // the right identity is refused too.
    if (length != credential.identity.size() ||
        std::memcmp(identity, credential.identity.data(), length) != 0) {
        return -1;
    }
    return mbedtls_ssl_set_hs_psk(ssl, credential.key.data(), credential.key.size());
}

void configure(mbedtls_ssl_config& config, bool isServer, PskCredential& credential) {
    mbedtls_ssl_config_init(&config);
    bool ready = mbedtls_ssl_config_defaults(
                     &config, isServer ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT,
                     MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT) == 0;
    mbedtls_ssl_conf_min_version(&config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_max_version(&config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_ciphersuites(&config, suites);
    mbedtls_ssl_conf_rng(&config, systemRandom, nullptr);
    mbedtls_ssl_conf_renegotiation(&config, MBEDTLS_SSL_RENEGOTIATION_DISABLED);
    mbedtls_ssl_conf_session_tickets(&config, MBEDTLS_SSL_SESSION_TICKETS_DISABLED);
    mbedtls_ssl_conf_dhm_min_bitlen(&config, 2048);
    if (isServer) {
        // Once ready is false the remaining fallible calls are skipped, and the check at the end
        // turns it into an exception.
        ready = ready &&
                mbedtls_ssl_conf_dh_param_bin(&config, ffdhe2048Prime, sizeof ffdhe2048Prime,
                                              ffdhe2048Generator, sizeof ffdhe2048Generator) == 0;
        // The library stores this address and hands it to serverKey in each handshake, so the
        // credential must neither move nor die while the configuration is in use.
        mbedtls_ssl_conf_psk_cb(&config, serverKey, &credential);
    } else {
        ready = ready &&
                mbedtls_ssl_conf_psk(&config, credential.key.data(), credential.key.size(),
                                     credential.identity.data(), credential.identity.size()) == 0;
    }
    if (!ready) {
        mbedtls_ssl_config_free(&config);
        throw std::runtime_error("mbed TLS: the suite, group or key was refused");
    }
}

// The client's records, then the server's one byte.
bool exchangeRecords(mbedtls_ssl_context& ssl, const Exchange& exchange, bool isServer) {
    std::vector<unsigned char> buffer(std::max<std::size_t>(exchange.recordBytes, 4096), 'x');
    if (isServer) {
        std::size_t received = 0;
        while (received < exchange.totalBytes()) {
            const int count = mbedtls_ssl_read(&ssl, buffer.data(), buffer.size());
            if (count <= 0) {
                return false;
            }
            received += static_cast<std::size_t>(count);
        }
        return mbedtls_ssl_write(&ssl, buffer.data(), 1) == 1;
    }
    for (int record = 0; record < exchange.records; ++record) {
        // A write takes at most one TLS record's payload (16384 bytes) and returns what it took,
        // so a larger recordBytes gives a short count and ends the exchange as a failure.
        if (mbedtls_ssl_write(&ssl, buffer.data(), exchange.recordBytes) !=
            static_cast<int>(exchange.recordBytes)) {
            return false;
        }
    }
    return mbedtls_ssl_read(&ssl, buffer.data(), 1) == 1;
}

}  // namespace

// The credential is moved into the member before configure runs, because the server's
// configuration keeps the member's address; the parameter's would dangle.
MbedTlsCandidate::MbedTlsCandidate(PskCredential credential)
    : credential_(std::move(credential)),
      server_(std::make_unique<mbedtls_ssl_config>()),
      client_(std::make_unique<mbedtls_ssl_config>()) {
    configure(*server_, true, credential_);
    configure(*client_, false, credential_);
}

MbedTlsCandidate::~MbedTlsCandidate() {
    mbedtls_ssl_config_free(server_.get());
    mbedtls_ssl_config_free(client_.get());
}

std::string MbedTlsCandidate::name() const {
    return std::string("mbed TLS ") + MBEDTLS_VERSION_STRING;
}

bool MbedTlsCandidate::serve(int descriptor, const Exchange& exchange, double& handshakeDoneMs) {
    return run(*server_, descriptor, exchange, &handshakeDoneMs);
}

bool MbedTlsCandidate::connect(int descriptor, const Exchange& exchange) {
    return run(*client_, descriptor, exchange, nullptr);
}

// A non-null handshakeDoneMs is what marks the server's end. The time is taken between handshake
// and exchange, so the cost of the records stays out of the handshake's figure.
bool MbedTlsCandidate::run(mbedtls_ssl_config& config, int descriptor, const Exchange& exchange,
                           double* handshakeDoneMs) {
    mbedtls_net_context socket{descriptor};
    mbedtls_ssl_context ssl;
    mbedtls_ssl_init(&ssl);
    const bool isServer = handshakeDoneMs != nullptr;
    bool done = mbedtls_ssl_setup(&ssl, &config) == 0;
    if (done) {
        mbedtls_ssl_set_bio(&ssl, &socket, mbedtls_net_send, mbedtls_net_recv, nullptr);
        done = mbedtls_ssl_handshake(&ssl) == 0 &&
               std::strcmp(mbedtls_ssl_get_ciphersuite(&ssl),
                           "TLS-DHE-PSK-WITH-AES-128-GCM-SHA256") == 0;
    }
    if (done && isServer) {
        *handshakeDoneMs = threadCpuMs();
    }
    done = done && exchangeRecords(ssl, exchange, isServer);
    // Reached on failure as well: mbedtls_ssl_init ran first, so freeing is valid even when setup
    // failed.
    mbedtls_ssl_free(&ssl);  // the caller closes the descriptor
    return done;
}

}  // namespace nimbletrace::bench
