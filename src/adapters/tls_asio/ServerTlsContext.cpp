// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/ServerTlsContext.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>

namespace nimbletrace {
namespace {

constexpr const char* onlyCipherSuite = "DHE-PSK-AES128-GCM-SHA256";

// Security level 2 makes OpenSSL's automatic DHE group at least 2048 bits; below it, a PSK
// suite with AES-128 gets a 1024-bit group. Debian's default is 2, but a local openssl.cnf
// may lower it.
constexpr int minimumSecurityLevel = 2;

std::string lastOpenSslError(const char* what) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    std::string text = std::string("TLS setup failed: ") + what;
    if (code != 0) {
        char reason[256];
        ERR_error_string_n(code, reason, sizeof reason);
        text += " (";
        text += reason;
        text += ")";
    }
    return text;
}

// Asio keeps its verify callback in the context's app data, so this uses its own slot.
int contextSlot() {
    static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return slot;
}

void freeOfferedIdentity(void*, void* pointer, CRYPTO_EX_DATA*, int, long, void*) {
    delete static_cast<std::string*>(pointer);
}

int offeredIdentitySlot() {
    static const int slot = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, freeOfferedIdentity);
    return slot;
}

void rememberOfferedIdentity(SSL* ssl, const char* identity) {
    delete static_cast<std::string*>(SSL_get_ex_data(ssl, offeredIdentitySlot()));
    SSL_set_ex_data(ssl, offeredIdentitySlot(), new std::string(identity));
}

unsigned int serverKeyForIdentity(SSL* ssl, const char* identity, unsigned char* psk,
                                  unsigned int maximumLength) {
    const auto* context = static_cast<const ServerTlsContext*>(
        SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextSlot()));
    if (context == nullptr || identity == nullptr) {
        return 0;
    }
    rememberOfferedIdentity(ssl, identity);
    const PreSharedKey* key = context->keyFor(identity);
    if (key == nullptr || key->key.empty() || key->key.size() > maximumLength) {
        return 0;  // OpenSSL then fails the handshake
    }
    std::memcpy(psk, key->key.data(), key->key.size());
    return static_cast<unsigned int>(key->key.size());
}

}  // namespace

ServerTlsContext::Creation ServerTlsContext::make(const TLSParameters& parameters) {
    try {
        std::shared_ptr<ServerTlsContext> context(new ServerTlsContext(parameters.preSharedKeys));
        if (auto error = context->configure()) {
            return Creation{nullptr, *error};
        }
        return Creation{std::move(context), {}};
    } catch (const std::exception& error) {
        return Creation{nullptr, std::string("TLS setup failed: ") + error.what()};
    }
}

ServerTlsContext::ServerTlsContext(std::vector<PreSharedKey> keys)
    : keys_(std::move(keys)), context_(asio::ssl::context::tls_server) {}

std::optional<std::string> ServerTlsContext::configure() {
    SSL_CTX* ctx = context_.native_handle();
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION) != 1) {
        return lastOpenSslError("TLS 1.2 is not available");
    }
    if (SSL_CTX_set_cipher_list(ctx, onlyCipherSuite) != 1 ||
        SSL_CTX_set_ciphersuites(ctx, "") != 1) {
        return lastOpenSslError("the DHE-PSK cipher suite is not available");
    }
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    if (SSL_CTX_get_security_level(ctx) < minimumSecurityLevel) {
        SSL_CTX_set_security_level(ctx, minimumSecurityLevel);
    }
    if (SSL_CTX_set_dh_auto(ctx, 1) != 1) {
        return lastOpenSslError("no Diffie-Hellman group");
    }
    if (contextSlot() < 0 || SSL_CTX_set_ex_data(ctx, contextSlot(), this) != 1) {
        return lastOpenSslError("no room for the keys");
    }
    SSL_CTX_set_psk_server_callback(ctx, serverKeyForIdentity);
    return std::nullopt;
}

std::string ServerTlsContext::offeredIdentity(SSL* ssl) {
    const auto* identity =
        static_cast<const std::string*>(SSL_get_ex_data(ssl, offeredIdentitySlot()));
    return identity == nullptr ? std::string() : *identity;
}

const PreSharedKey* ServerTlsContext::keyFor(const std::string& identity) const {
    const auto found = std::find_if(keys_.begin(), keys_.end(), [&](const PreSharedKey& key) {
        return key.identity.size() == identity.size() &&
               std::equal(key.identity.begin(), key.identity.end(), identity.begin(),
                          [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    });
    return found == keys_.end() ? nullptr : &*found;
}

}  // namespace nimbletrace
