// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// wolfSSL's options.h must come first: it says how the library was built.
#include <wolfssl/options.h>
// clang-format off
#include "WolfSslCandidate.hpp"
// clang-format on

#include <wolfssl/ssl.h>
#include <wolfssl/wolfcrypt/dh.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace nimbletrace::bench {
namespace {

// Runs either end of a pre-shared-key session through wolfSSL's native calls. The constructor
// starts the library and builds a server and a client context; serve and connect pass one of them
// to run, which opens a session on the descriptor, shakes hands, checks what was negotiated and
// moves the exchange's bytes. The key callbacks reach the credential through a file-wide pointer
// that makeContext sets, so contexts must be made before any handshake, and the candidate built
// last supplies the credential. The suite name serves both to configure the contexts and to check
// the result.
constexpr const char* onlySuite = "DHE-PSK-AES128-GCM-SHA256";
constexpr int minimumGroupBits = 2048;

// The callbacks get the session alone, and this build keeps no user data on a context: the
// bench has one credential, for both ends.
const PskCredential* benchCredential = nullptr;

const PskCredential& credentialOf(WOLFSSL*) {
    return *benchCredential;
}

unsigned int serverKey(WOLFSSL* session, const char* identity, unsigned char* key,
                       unsigned int keyCapacity) {
    const PskCredential& credential = credentialOf(session);
    // The identity arrives as a zero-terminated string, so one that holds a zero byte could never
    // match here.
    const std::size_t length = std::strlen(identity);
    if (length != credential.identity.size() ||
        std::memcmp(identity, credential.identity.data(), length) != 0 ||
        credential.key.size() > keyCapacity) {
        return 0;  // refuses the handshake
    }
    std::copy(credential.key.begin(), credential.key.end(), key);
    return static_cast<unsigned int>(credential.key.size());
}

unsigned int clientKey(WOLFSSL* session, const char*, char* identity, unsigned int identityCapacity,
                       unsigned char* key, unsigned int keyCapacity) {
    const PskCredential& credential = credentialOf(session);
    // The identity needs a spare byte for its terminator, hence >= where the key has >. With a
    // capacity of 128, an identity of 127 bytes fits and one of 128 is refused.
    if (credential.identity.size() >= identityCapacity || credential.key.size() > keyCapacity) {
        return 0;
    }
    std::copy(credential.identity.begin(), credential.identity.end(), identity);
    identity[credential.identity.size()] = '\0';
    std::copy(credential.key.begin(), credential.key.end(), key);
    return static_cast<unsigned int>(credential.key.size());
}

// Returns a context that the caller must free, or throws. The credential is kept by address, so it
// must outlive the sessions made from the context.
WOLFSSL_CTX* makeContext(bool isServer, PskCredential& credential) {
    WOLFSSL_CTX* context =
        wolfSSL_CTX_new(isServer ? wolfTLSv1_2_server_method() : wolfTLSv1_2_client_method());
    if (context == nullptr) {
        throw std::runtime_error("wolfSSL: no context");
    }
    benchCredential = &credential;
    const DhParams* group = wc_Dh_ffdhe2048_Get();
    bool ready = wolfSSL_CTX_set_cipher_list(context, onlySuite) == WOLFSSL_SUCCESS &&
                 wolfSSL_CTX_NoTicketTLSv12(context) == WOLFSSL_SUCCESS &&
                 wolfSSL_CTX_SetMinDhKey_Sz(context, minimumGroupBits) == WOLFSSL_SUCCESS;
    // With neither cached sessions nor tickets nothing can be resumed, so each connection pays for
    // a full handshake.
    wolfSSL_CTX_set_session_cache_mode(context, WOLFSSL_SESS_CACHE_OFF);
    if (isServer) {
        wolfSSL_CTX_set_psk_server_callback(context, serverKey);
        // A wolfSSL client names RFC 7919's larger groups too, and the server takes the
        // largest it allows: ffdhe2048 only, as for the other candidates.
        ready = ready &&
                wolfSSL_CTX_SetTmpDH(context, group->p, group->p_len, group->g, group->g_len) ==
                    WOLFSSL_SUCCESS &&
                wolfSSL_CTX_SetMaxDhKey_Sz(context, minimumGroupBits) == WOLFSSL_SUCCESS;
    } else {
        wolfSSL_CTX_set_psk_client_callback(context, clientKey);
    }
    if (!ready) {
        wolfSSL_CTX_free(context);
        throw std::runtime_error("wolfSSL: the suite, group or ticket setting was refused");
    }
    return context;
}

}  // namespace

// The credential reaches its final place before makeContext stores its address. Copying is deleted
// in the class, so the member stays put.
WolfSslCandidate::WolfSslCandidate(PskCredential credential) : credential_(std::move(credential)) {
    wolfSSL_Init();
    server_ = makeContext(true, credential_);
    client_ = makeContext(false, credential_);
}

// The contexts go before wolfSSL_Cleanup, which pairs with the constructor's wolfSSL_Init.
WolfSslCandidate::~WolfSslCandidate() {
    wolfSSL_CTX_free(server_);
    wolfSSL_CTX_free(client_);
    wolfSSL_Cleanup();
}

std::string WolfSslCandidate::name() const {
    return std::string("wolfSSL ") + wolfSSL_lib_version();
}

bool WolfSslCandidate::serve(int descriptor, const Exchange& exchange, double& handshakeDoneMs) {
    return run(server_, descriptor, exchange, &handshakeDoneMs);
}

bool WolfSslCandidate::connect(int descriptor, const Exchange& exchange) {
    return run(client_, descriptor, exchange, nullptr);
}

namespace {

// The client's records, then the server's one byte.
bool exchangeRecords(WOLFSSL* session, const Exchange& exchange, bool isServer) {
    // At least 4096 bytes, so with 60-byte records a read is never limited by the buffer; the
    // client sends the first recordBytes of the same filler.
    std::vector<char> buffer(std::max<std::size_t>(exchange.recordBytes, 4096), 'x');
    const int bufferSize = static_cast<int>(buffer.size());
    if (isServer) {
        std::size_t received = 0;
        while (received < exchange.totalBytes()) {
            const int count = wolfSSL_read(session, buffer.data(), bufferSize);
            if (count <= 0) {
                return false;
            }
            received += static_cast<std::size_t>(count);
        }
        return wolfSSL_write(session, buffer.data(), 1) == 1;
    }
    const int recordSize = static_cast<int>(exchange.recordBytes);
    for (int record = 0; record < exchange.records; ++record) {
        // wolfSSL counts in int, so the size was converted once above; any other return value, an
        // error or a short write, ends the exchange.
        if (wolfSSL_write(session, buffer.data(), recordSize) != recordSize) {
            return false;
        }
    }
    return wolfSSL_read(session, buffer.data(), 1) == 1;
}

}  // namespace

// As in the callers above, a non-null handshakeDoneMs means the server's end. The clock is read
// before the first record, so the handshake's figure excludes the exchange.
bool WolfSslCandidate::run(WOLFSSL_CTX* context, int descriptor, const Exchange& exchange,
                           double* handshakeDoneMs) {
    WOLFSSL* session = wolfSSL_new(context);
    if (session == nullptr) {
        return false;
    }
    const bool isServer = handshakeDoneMs != nullptr;
    // The chain stops at the first failure, so the negotiated values are read only after a
    // completed handshake. The group must be exactly 2048 bits: the minimum set on the client's
    // context would still let a larger one through.
    bool done =
        wolfSSL_set_fd(session, descriptor) == WOLFSSL_SUCCESS &&
        (isServer ? wolfSSL_accept(session) : wolfSSL_connect(session)) == WOLFSSL_SUCCESS &&
        std::strcmp(wolfSSL_get_cipher_name(session), onlySuite) == 0 &&
        wolfSSL_GetVersion(session) == WOLFSSL_TLSV1_2 &&
        wolfSSL_GetDhKey_Sz(session) == minimumGroupBits;
    if (done && isServer) {
        *handshakeDoneMs = threadCpuMs();
    }
    done = done && exchangeRecords(session, exchange, isServer);
    // Frees the session whatever the outcome; the descriptor stays open for the caller to close.
    wolfSSL_free(session);
    return done;
}

}  // namespace nimbletrace::bench
