// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2027 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <mbedtls/ssl.h>

#include <memory>
#include <string>

namespace nimbletrace {

/// The TLS settings both ends of a controller connection share, on mbed TLS: TLS 1.2 only,
/// TLS_DHE_PSK_WITH_AES_128_GCM_SHA256 only, no session tickets, no session cache, no
/// renegotiation, randomness from the system's CSPRNG. The server side adds its key lookup and
/// Diffie-Hellman group (ServerTlsContext); a client adds its one identity and key.
///
/// Every session made from it holds it (mbed TLS sessions point into their configuration). It
/// is read-only once made, so sessions of one configuration may run on different threads.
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

    mbedtls_ssl_config* native() { return &config_; }

    /// mbed TLS's text for an error code, for people (never holds key material).
    static std::string errorText(int code);

  private:
    PskTlsConfiguration();

    mbedtls_ssl_config config_;
};

}  // namespace nimbletrace
