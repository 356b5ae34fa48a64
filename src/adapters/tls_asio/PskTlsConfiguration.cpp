// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2027 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/PskTlsConfiguration.hpp"

#include <mbedtls/error.h>

#include "core/crypto/SecureRandom.hpp"

namespace nimbletrace {
namespace {

// mbed TLS keeps a pointer to the list, so it lives as long as the program.
constexpr int cipherSuites[] = {PskTlsConfiguration::onlyCipherSuite, 0};

// AES-128's strength needs a finite-field group of at least 2048 bits.
constexpr unsigned int minimumGroupBits = 2048;

// The kernel's CSPRNG, which is safe from any thread: sessions of one configuration handshake
// on one thread and read on another.
int systemRandom(void*, unsigned char* output, std::size_t length) {
    return fillSecureRandom({output, length}) ? 0 : MBEDTLS_ERR_SSL_INTERNAL_ERROR;
}

}  // namespace

PskTlsConfiguration::PskTlsConfiguration() {
    mbedtls_ssl_config_init(&config_);
}

PskTlsConfiguration::~PskTlsConfiguration() {
    mbedtls_ssl_config_free(&config_);
}

std::shared_ptr<PskTlsConfiguration> PskTlsConfiguration::make(Role role, std::string& errorText) {
    std::shared_ptr<PskTlsConfiguration> made(new PskTlsConfiguration());
    mbedtls_ssl_config* config = made->native();
    const int endpoint = role == Role::server ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT;
    const int result = mbedtls_ssl_config_defaults(config, endpoint, MBEDTLS_SSL_TRANSPORT_STREAM,
                                                   MBEDTLS_SSL_PRESET_DEFAULT);
    if (result != 0) {
        errorText = "TLS setup failed: " + PskTlsConfiguration::errorText(result);
        return nullptr;
    }
    mbedtls_ssl_conf_min_version(config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_max_version(config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_ciphersuites(config, cipherSuites);
    mbedtls_ssl_conf_rng(config, systemRandom, nullptr);
    mbedtls_ssl_conf_renegotiation(config, MBEDTLS_SSL_RENEGOTIATION_DISABLED);
    mbedtls_ssl_conf_session_tickets(config, MBEDTLS_SSL_SESSION_TICKETS_DISABLED);
    // A client takes no Diffie-Hellman group weaker than the one a receiver offers.
    mbedtls_ssl_conf_dhm_min_bitlen(config, minimumGroupBits);
    return made;
}

std::string PskTlsConfiguration::errorText(int code) {
    char text[200];
    mbedtls_strerror(code, text, sizeof text);
    return text;
}

}  // namespace nimbletrace
