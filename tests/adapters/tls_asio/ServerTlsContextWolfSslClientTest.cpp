// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2027 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The server's fixed TLS properties against offers that only a wolfSSL client makes: the
// RFC 7919 groups it names, and a session it asks to resume.
#include <wolfssl/options.h>
// clang-format off
#include <wolfssl/ssl.h>
// clang-format on

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "adapters/tls_asio/ServerTlsContext.hpp"
#include "adapters/tls_asio/TlsEndpoint.hpp"

namespace nimbletrace::testing {
namespace {

const std::string identity = "tarnwick-pin-v2";
const Bytes key(32, 0x5a);

unsigned int clientKey(WOLFSSL*, const char*, char* identityOut, unsigned int,
                       unsigned char* keyOut, unsigned int) {
    std::memcpy(identityOut, identity.c_str(), identity.size() + 1);
    std::memcpy(keyOut, key.data(), key.size());
    return static_cast<unsigned int>(key.size());
}

/// The receiver's server context, and a wolfSSL client context that offers what a case asks.
class ServerTlsContextWolfSslClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TLSParameters parameters;
        parameters.preSharedKeys.push_back({Bytes(identity.begin(), identity.end()), key});
        auto creation = ServerTlsContext::make(parameters);
        ASSERT_TRUE(creation.context) << creation.errorText;
        server_ = std::move(creation.context);
        client_ = wolfSSL_CTX_new(wolfTLSv1_2_client_method());
        ASSERT_NE(client_, nullptr);
        ASSERT_EQ(wolfSSL_CTX_set_cipher_list(client_, "DHE-PSK-AES128-GCM-SHA256"),
                  WOLFSSL_SUCCESS);
        wolfSSL_CTX_set_psk_client_callback(client_, clientKey);
    }
    void TearDown() override { wolfSSL_CTX_free(client_); }

    struct Result {
        bool connected = false;
        int groupBits = 0;
        bool resumed = false;
        bool ticket = false;
        WOLFSSL_SESSION* session = nullptr;  // the caller frees it
    };

    /// One handshake over a socket pair, the server on a thread of its own.
    Result handshake(WOLFSSL_SESSION* resume = nullptr) {
        int pair[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        std::thread serverSide([&] { serve(pair[0]); });
        Result result;
        WOLFSSL* session = wolfSSL_new(client_);
        wolfSSL_set_fd(session, pair[1]);
        if (resume != nullptr) {
            wolfSSL_set_session(session, resume);
        }
        result.connected = wolfSSL_connect(session) == WOLFSSL_SUCCESS;
        if (result.connected) {
            result.groupBits = wolfSSL_GetDhKey_Sz(session);
            result.resumed = wolfSSL_session_reused(session) != 0;
            result.session = wolfSSL_get1_session(session);
            result.ticket = result.session != nullptr && wolfSSL_SESSION_has_ticket(result.session);
        }
        shutdown(pair[1], SHUT_RDWR);
        serverSide.join();
        wolfSSL_free(session);
        close(pair[1]);
        return result;
    }

    WOLFSSL_CTX* client_ = nullptr;

  private:
    void serve(int descriptor) {
        auto endpoint = TlsEndpoint::make(server_->configuration(), descriptor);
        if (!endpoint) {
            return;
        }
        while (true) {
            const auto outcome = endpoint->handshake();
            if (outcome != TlsEndpoint::Outcome::wantRead &&
                outcome != TlsEndpoint::Outcome::wantWrite) {
                return;
            }
            pollfd ready{
                descriptor,
                static_cast<short>(outcome == TlsEndpoint::Outcome::wantRead ? POLLIN : POLLOUT),
                0};
            poll(&ready, 1, 5000);
        }
    }

    std::shared_ptr<ServerTlsContext> server_;
};

struct GroupCase {
    const char* name;
    std::vector<word16> offered;  // the client's supported groups, in its order
    int groupBits;                // what the server uses; 0 when it refuses
};

void PrintTo(const GroupCase& c, std::ostream* os) {
    *os << c.name;
}

class ServerTlsContextGroupTest : public ServerTlsContextWolfSslClientTest,
                                  public ::testing::WithParamInterface<GroupCase> {};

// A client may prefer a larger group; the receiver's handshakes stay at ffdhe2048's cost, and
// a client that takes no group of 2048 bits gets no handshake rather than one it did not name.
TEST_P(ServerTlsContextGroupTest, UsesFfdhe2048Only) {
    for (const word16 group : GetParam().offered) {
        ASSERT_EQ(wolfSSL_CTX_UseSupportedCurve(client_, group), WOLFSSL_SUCCESS);
    }
    const Result result = handshake();
    wolfSSL_SESSION_free(result.session);
    EXPECT_EQ(result.connected, GetParam().groupBits != 0);
    EXPECT_EQ(result.groupBits, GetParam().groupBits);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, ServerTlsContextGroupTest,
    ::testing::Values(GroupCase{"noGroupNamed", {}, 2048},
                      GroupCase{"largerGroupFirst", {WOLFSSL_FFDHE_3072, WOLFSSL_FFDHE_2048}, 2048},
                      GroupCase{"onlyLargerGroups", {WOLFSSL_FFDHE_3072}, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// No session cache and no tickets: a client asking to resume, by session ID or by ticket, gets
// a full handshake, and none is ever issued a ticket.
TEST_F(ServerTlsContextWolfSslClientTest, ResumesNoSession) {
    ASSERT_EQ(wolfSSL_CTX_UseSessionTicket(client_), WOLFSSL_SUCCESS);
    const Result first = handshake();
    ASSERT_TRUE(first.connected);
    ASSERT_NE(first.session, nullptr);
    EXPECT_FALSE(first.ticket);
    const Result second = handshake(first.session);
    EXPECT_TRUE(second.connected);
    EXPECT_FALSE(second.resumed);
    EXPECT_FALSE(second.ticket);
    wolfSSL_SESSION_free(first.session);
    wolfSSL_SESSION_free(second.session);
}

}  // namespace
}  // namespace nimbletrace::testing
