// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2027 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ports/Bytes.hpp"

// wolfSSL's types, without its headers: they must come after its options.h, which only the
// sources include.
struct WOLFSSL_CTX;
struct WOLFSSL;

namespace nimbletrace {

/// The TLS settings both ends of a controller connection share, on wolfSSL: TLS 1.2 only,
/// TLS_DHE_PSK_WITH_AES_128_GCM_SHA256 only, no session tickets, no session cache, no
/// renegotiation (this wolfSSL is built without it), Diffie-Hellman groups of 2048 bits at
/// least. The server side adds its key lookup and RFC 7919's ffdhe2048 (ServerTlsContext); a
/// client adds its one identity and key (setClientCredential).
///
/// Every session made from it holds it (wolfSSL sessions point into their context). It is
/// read-only once made, so sessions of one configuration may run on different threads.
class PskTlsConfiguration {
  public:
    enum class Role { server, client };

    /// RFC 5487's TLS_DHE_PSK_WITH_AES_128_GCM_SHA256, the one suite controllers speak.
    static constexpr int onlyCipherSuite = 0x00AA;

    /// Nothing, with the reason in `errorText`, when the TLS library refuses a setting.
    static std::shared_ptr<PskTlsConfiguration> make(Role role, std::string& errorText);
    ~PskTlsConfiguration();
    PskTlsConfiguration(const PskTlsConfiguration&) = delete;
    PskTlsConfiguration& operator=(const PskTlsConfiguration&) = delete;

    WOLFSSL_CTX* native() { return context_; }

    /// A client's identity and key, copied (the key is wiped when this goes). False, with the
    /// reason, when the TLS library cannot carry an identity or a key of that size.
    bool setClientCredential(std::string_view identity, const Bytes& key, std::string& errorText);

    /// wolfSSL's text for an error code, for people (never holds key material).
    static std::string errorText(int code);

  private:
    explicit PskTlsConfiguration(WOLFSSL_CTX* context);

    static unsigned int clientKey(WOLFSSL* session, const char* hint, char* identity,
                                  unsigned int identityCapacity, unsigned char* key,
                                  unsigned int keyCapacity);

    WOLFSSL_CTX* context_;
    std::string clientIdentity_;
    Bytes clientKey_;
};

}  // namespace nimbletrace
