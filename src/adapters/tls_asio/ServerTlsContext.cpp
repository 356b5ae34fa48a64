// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/ServerTlsContext.hpp"

#include <mbedtls/dhm.h>

#include <algorithm>

namespace nimbletrace {
namespace {

// RFC 7919's ffdhe2048: a group of at least 2048 bits, as the suite needs for AES-128's
// strength, and a well-known one, so no client has to trust parameters made here.
constexpr unsigned char ffdhe2048Prime[] = MBEDTLS_DHM_RFC7919_FFDHE2048_P_BIN;
constexpr unsigned char ffdhe2048Generator[] = MBEDTLS_DHM_RFC7919_FFDHE2048_G_BIN;

// Runs on the handshake thread; the keys never change once the context is made.
int serverKeyForIdentity(void* context, mbedtls_ssl_context* ssl, const unsigned char* identity,
                         std::size_t length) {
    const PreSharedKey* key =
        static_cast<const ServerTlsContext*>(context)->keyFor(identity, length);
    if (key == nullptr || key->key.empty()) {
        return -1;  // mbed TLS then fails the handshake with unknown_psk_identity
    }
    return mbedtls_ssl_set_hs_psk(ssl, key->key.data(), key->key.size());
}

}  // namespace

ServerTlsContext::Creation ServerTlsContext::make(const TLSParameters& parameters) {
    std::string errorText;
    auto configuration = PskTlsConfiguration::make(PskTlsConfiguration::Role::server, errorText);
    if (!configuration) {
        return Creation{nullptr, errorText};
    }
    const int result = mbedtls_ssl_conf_dh_param_bin(configuration->native(), ffdhe2048Prime,
                                                     sizeof ffdhe2048Prime, ffdhe2048Generator,
                                                     sizeof ffdhe2048Generator);
    if (result != 0) {
        return Creation{nullptr, "TLS setup failed: no Diffie-Hellman group (" +
                                     PskTlsConfiguration::errorText(result) + ")"};
    }
    std::shared_ptr<ServerTlsContext> context(
        new ServerTlsContext(parameters.preSharedKeys, std::move(configuration)));
    mbedtls_ssl_conf_psk_cb(context->configuration()->native(), serverKeyForIdentity,
                            context.get());
    return Creation{std::move(context), {}};
}

ServerTlsContext::ServerTlsContext(std::vector<PreSharedKey> keys,
                                   std::shared_ptr<PskTlsConfiguration> configuration)
    : keys_(std::move(keys)), configuration_(std::move(configuration)) {}

const PreSharedKey* ServerTlsContext::keyFor(const unsigned char* identity,
                                             std::size_t length) const {
    const auto found = std::find_if(keys_.begin(), keys_.end(), [&](const PreSharedKey& key) {
        return key.identity.size() == length &&
               std::equal(key.identity.begin(), key.identity.end(), identity);
    });
    return found == keys_.end() ? nullptr : &*found;
}

}  // namespace nimbletrace
