// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "BotanCandidate.hpp"

#include <botan/auto_rng.h>
#include <botan/credentials_manager.h>
#include <botan/tls_client.h>
#include <botan/tls_policy.h>
#include <botan/tls_server.h>
#include <botan/tls_session_manager.h>
#include <botan/version.h>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>

namespace nimbletrace::bench {
namespace {

using Botan::TLS::Group_Params;

constexpr std::uint16_t onlySuite = 0x00AA;  // TLS_DHE_PSK_WITH_AES_128_GCM_SHA256

class ReceiverPolicy final : public Botan::TLS::Policy {
  public:
    std::vector<std::string> allowed_ciphers() const override { return {"AES-128/GCM"}; }
    std::vector<std::string> allowed_macs() const override { return {"AEAD"}; }
    std::vector<std::string> allowed_key_exchange_methods() const override { return {"DHE_PSK"}; }
    std::vector<Group_Params> key_exchange_groups() const override {
        return {Group_Params::FFDHE_2048};
    }
    Group_Params default_dh_group() const override { return Group_Params::FFDHE_2048; }
    std::size_t minimum_dh_group_size() const override { return 2048; }
    bool allow_tls10() const override { return false; }
    bool allow_tls11() const override { return false; }
    bool allow_tls12() const override { return true; }
    bool allow_dtls10() const override { return false; }
    bool allow_dtls12() const override { return false; }
    std::uint32_t session_ticket_lifetime() const override { return 0; }
    bool allow_client_initiated_renegotiation() const override { return false; }
    bool allow_server_initiated_renegotiation() const override { return false; }
};

class Keys final : public Botan::Credentials_Manager {
  public:
    explicit Keys(const PskCredential& credential)
        : identity_(credential.identity.begin(), credential.identity.end()), key_(credential.key) {}

    std::string psk_identity(const std::string&, const std::string&, const std::string&) override {
        return identity_;
    }
    Botan::SymmetricKey psk(const std::string& type, const std::string&,
                            const std::string& identity) override {
        if (type == "tls-server" && identity != identity_) {
            throw std::invalid_argument("unknown identity");  // refuses the handshake
        }
        return key_;
    }

  private:
    std::string identity_;
    Botan::SymmetricKey key_;
};

/// Writes what the channel emits to the socket, keeps what it decrypts.
class SocketCallbacks final : public Botan::TLS::Callbacks {
  public:
    explicit SocketCallbacks(int descriptor) : descriptor_(descriptor) {}

    void tls_emit_data(const std::uint8_t data[], std::size_t size) override {
        while (size > 0) {
            const ssize_t sent = ::send(descriptor_, data, size, MSG_NOSIGNAL);
            if (sent <= 0) {
                throw std::runtime_error("send failed");
            }
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
    }
    void tls_record_received(std::uint64_t, const std::uint8_t[], std::size_t size) override {
        received += size;
    }
    void tls_alert(Botan::TLS::Alert) override {}
    bool tls_session_established(const Botan::TLS::Session& session) override {
        suiteAndVersionHeld = session.ciphersuite_code() == onlySuite &&
                              session.version() == Botan::TLS::Protocol_Version::TLS_V12;
        return false;  // nothing is kept for a resumption
    }

    std::size_t received = 0;
    bool suiteAndVersionHeld = false;

  private:
    int descriptor_;
};

// Feeds the channel from the socket until `done` holds.
template <typename Done>
void readUntil(Botan::TLS::Channel& channel, int descriptor, Done done) {
    std::uint8_t buffer[16384];
    while (!done()) {
        const ssize_t count = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (count <= 0) {
            throw std::runtime_error("the peer left");
        }
        channel.received_data(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace

BotanCandidate::BotanCandidate(PskCredential credential)
    : credential_(std::move(credential)),
      serverRandom_(std::make_unique<Botan::AutoSeeded_RNG>()),
      clientRandom_(std::make_unique<Botan::AutoSeeded_RNG>()) {}

BotanCandidate::~BotanCandidate() = default;

std::string BotanCandidate::name() const {
    return "Botan " + Botan::short_version_string();
}

bool BotanCandidate::serve(int descriptor, const Exchange& exchange, double& handshakeDoneMs) {
    return run(descriptor, exchange, &handshakeDoneMs);
}

bool BotanCandidate::connect(int descriptor, const Exchange& exchange) {
    return run(descriptor, exchange, nullptr);
}

bool BotanCandidate::run(int descriptor, const Exchange& exchange, double* handshakeDoneMs) {
    try {
        const bool isServer = handshakeDoneMs != nullptr;
        Botan::RandomNumberGenerator& random = isServer ? *serverRandom_ : *clientRandom_;
        Botan::TLS::Session_Manager_Noop sessions;
        Keys keys(credential_);
        ReceiverPolicy policy;
        SocketCallbacks callbacks(descriptor);
        const std::vector<std::uint8_t> record(exchange.recordBytes, 'x');
        if (isServer) {
            Botan::TLS::Server server(callbacks, sessions, keys, policy, random);
            readUntil(server, descriptor, [&] { return server.is_active(); });
            *handshakeDoneMs = threadCpuMs();
            readUntil(server, descriptor,
                      [&] { return callbacks.received >= exchange.totalBytes(); });
            server.send(record.data(), 1);
        } else {
            Botan::TLS::Client client(callbacks, sessions, keys, policy, random,
                                      Botan::TLS::Server_Information("receiver"),
                                      Botan::TLS::Protocol_Version::TLS_V12);
            readUntil(client, descriptor, [&] { return client.is_active(); });
            for (int count = 0; count < exchange.records; ++count) {
                client.send(record.data(), record.size());
            }
            readUntil(client, descriptor, [&] { return callbacks.received > 0; });
        }
        return callbacks.suiteAndVersionHeld;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nimbletrace::bench
