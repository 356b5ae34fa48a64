// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2027 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// wolfSSL's options.h must come first: it says how the library was built.
#include <wolfssl/options.h>
// clang-format off
#include "adapters/tls_asio/PskTlsConfiguration.hpp"
// clang-format on

#include <wolfssl/ssl.h>

#include <algorithm>

#include "core/crypto/SecretErasure.hpp"

namespace nimbletrace {
namespace {

// wolfSSL's name for TLS_DHE_PSK_WITH_AES_128_GCM_SHA256, the only suite either end offers.
constexpr const char* onlySuiteName = "DHE-PSK-AES128-GCM-SHA256";

// AES-128's strength needs a finite-field group of at least 2048 bits.
constexpr unsigned short minimumGroupBits = 2048;

// Once per process, before the first context; never undone, as sessions of other threads may
// still be running when the program ends.
bool initialiseLibrary() {
    static const bool initialised = wolfSSL_Init() == WOLFSSL_SUCCESS;
    return initialised;
}

bool applySharedSettings(WOLFSSL_CTX* context) {
    // No session cache: every connection does its full handshake, and no key material of a
    // finished session stays in the process.
    wolfSSL_CTX_set_session_cache_mode(context, WOLFSSL_SESS_CACHE_OFF);
    return wolfSSL_CTX_set_cipher_list(context, onlySuiteName) == WOLFSSL_SUCCESS &&
           wolfSSL_CTX_NoTicketTLSv12(context) == WOLFSSL_SUCCESS &&
           wolfSSL_CTX_SetMinDhKey_Sz(context, minimumGroupBits) == WOLFSSL_SUCCESS;
}

}  // namespace

PskTlsConfiguration::PskTlsConfiguration(WOLFSSL_CTX* context) : context_(context) {}

PskTlsConfiguration::~PskTlsConfiguration() {
    wolfSSL_CTX_free(context_);
    eraseSecret(clientKey_);
}

std::shared_ptr<PskTlsConfiguration> PskTlsConfiguration::make(Role role, std::string& errorText) {
    if (!initialiseLibrary()) {
        errorText = "TLS setup failed: the TLS library could not start";
        return nullptr;
    }
    // TLS 1.2 only: these methods neither offer nor accept another version.
    WOLFSSL_CTX* context = wolfSSL_CTX_new(role == Role::server ? wolfTLSv1_2_server_method()
                                                                : wolfTLSv1_2_client_method());
    if (context == nullptr) {
        errorText = "TLS setup failed: no TLS context";
        return nullptr;
    }
    std::shared_ptr<PskTlsConfiguration> made(new PskTlsConfiguration(context));
    if (!applySharedSettings(context)) {
        errorText = "TLS setup failed: the suite, group or ticket setting was refused";
        return nullptr;
    }
    if (role == Role::client) {
        wolfSSL_CTX_set_psk_client_callback(context, clientKey);
        wolfSSL_CTX_set_psk_callback_ctx(context, made.get());
    }
    return made;
}

bool PskTlsConfiguration::setClientCredential(std::string_view identity, const Bytes& key,
                                              std::string& errorText) {
    // wolfSSL's limits: an identity shorter than its buffer (it adds a NUL), a key that fits.
    constexpr std::size_t identityCapacity = 128;
    constexpr std::size_t keyCapacity = 64;
    if (identity.empty() || identity.size() >= identityCapacity || key.empty() ||
        key.size() > keyCapacity || identity.find('\0') != std::string_view::npos) {
        errorText = "TLS setup failed: the TLS library cannot carry this identity or key";
        return false;
    }
    clientIdentity_.assign(identity);
    eraseSecret(clientKey_);
    clientKey_ = key;
    return true;
}

// Runs inside the client's handshake; the credential never changes once a session exists.
unsigned int PskTlsConfiguration::clientKey(WOLFSSL* session, const char*, char* identity,
                                            unsigned int identityCapacity, unsigned char* key,
                                            unsigned int keyCapacity) {
    const auto* self =
        static_cast<const PskTlsConfiguration*>(wolfSSL_get_psk_callback_ctx(session));
    if (self == nullptr || self->clientKey_.empty() ||
        self->clientIdentity_.size() >= identityCapacity || self->clientKey_.size() > keyCapacity) {
        return 0;  // wolfSSL then fails the handshake
    }
    std::copy(self->clientIdentity_.begin(), self->clientIdentity_.end(), identity);
    identity[self->clientIdentity_.size()] = '\0';
    std::copy(self->clientKey_.begin(), self->clientKey_.end(), key);
    return static_cast<unsigned int>(self->clientKey_.size());
}

std::string PskTlsConfiguration::errorText(int code) {
    char text[WOLFSSL_MAX_ERROR_SZ];
    wolfSSL_ERR_error_string_n(static_cast<unsigned long>(code), text, sizeof text);
    return text;
}

}  // namespace nimbletrace
