// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// wolfSSL's options.h must come first: it says how the library was built.
#include <wolfssl/options.h>
// clang-format off
#include "adapters/tls_asio/ServerTlsContext.hpp"
// clang-format on

#include <wolfssl/ssl.h>
#include <wolfssl/wolfcrypt/dh.h>

#include <algorithm>
#include <cstring>

#include "adapters/tls_asio/TlsEndpoint.hpp"

namespace nimbletrace {
namespace {

// AES-128's strength needs a finite-field group of at least 2048 bits; the receiver offers
// exactly that one group, also to a client that names larger ones among its supported groups.
constexpr unsigned short groupBits = 2048;

// Runs on the handshake thread; the keys never change once the context is made. wolfSSL hands
// the identity over as a string of at most its 128-byte limit.
unsigned int serverKeyForIdentity(WOLFSSL* session, const char* identity, unsigned char* key,
                                  unsigned int keyCapacity) {
    const std::size_t length = std::strlen(identity);
    const auto* offered = reinterpret_cast<const unsigned char*>(identity);
    TlsEndpoint::noteOfferedIdentity(session, offered, length);
    const auto* context =
        static_cast<const ServerTlsContext*>(wolfSSL_get_psk_callback_ctx(session));
    const PreSharedKey* found = context == nullptr ? nullptr : context->keyFor(offered, length);
    if (found == nullptr || found->key.empty() || found->key.size() > keyCapacity) {
        return 0;  // wolfSSL then fails the handshake
    }
    std::copy(found->key.begin(), found->key.end(), key);
    return static_cast<unsigned int>(found->key.size());
}

// RFC 7919's ffdhe2048: a well-known group, so no client has to trust parameters made here.
bool setGroup(WOLFSSL_CTX* native) {
    const DhParams* group = wc_Dh_ffdhe2048_Get();
    return group != nullptr &&
           wolfSSL_CTX_SetTmpDH(native, group->p, static_cast<int>(group->p_len), group->g,
                                static_cast<int>(group->g_len)) == WOLFSSL_SUCCESS &&
           wolfSSL_CTX_SetMaxDhKey_Sz(native, groupBits) == WOLFSSL_SUCCESS &&
           wolfSSL_CTX_SetMinDhKey_Sz(native, groupBits) == WOLFSSL_SUCCESS;
}

}  // namespace

ServerTlsContext::Creation ServerTlsContext::make(const TLSParameters& parameters) {
    std::string errorText;
    auto configuration = PskTlsConfiguration::make(PskTlsConfiguration::Role::server, errorText);
    if (!configuration) {
        return Creation{nullptr, errorText};
    }
    WOLFSSL_CTX* native = configuration->native();
    if (!setGroup(native)) {
        return Creation{nullptr, "TLS setup failed: no Diffie-Hellman group"};
    }
    std::shared_ptr<ServerTlsContext> context(
        new ServerTlsContext(parameters.preSharedKeys, std::move(configuration)));
    wolfSSL_CTX_set_psk_server_callback(native, serverKeyForIdentity);
    wolfSSL_CTX_set_psk_callback_ctx(native, context.get());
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
