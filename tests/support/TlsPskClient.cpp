// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2027 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// tls_psk_client: the tests' independent TLS 1.2 pre-shared-key peer, on mbed TLS's own
// sockets and random generator (none of the receiver's TLS code). It takes the part of
// `openssl s_client`'s command line the tests use and behaves like it: standard input goes to
// the TLS stream, the stream to standard output; without -quiet it prints the session it
// negotiated in s_client's words. Exit status 0 when either side closed, 1 when the
// connection or the handshake failed, 2 on a usage error.
//
// tls_psk_client -connect HOST:PORT -psk_identity ID -psk HEX [-tls1_2]
//                [-cipher DHE-PSK-AES128-GCM-SHA256] [-quiet] [-ign_eof] [-no_ign_eof]
//                [-bind SOURCE] [-renegotiate]
// -bind connects from the local address SOURCE (another loopback address, as a second host).
// -renegotiate, which s_client has not, starts a renegotiation right after the handshake and
// prints RENEGOTIATED when the server went along with it.

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_internal.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int closed = 0;
constexpr int failed = 1;
constexpr int usageError = 2;

// The one suite the receiver speaks, under the name s_client uses and prints.
constexpr int onlySuite = 0x00AA;
constexpr std::string_view onlySuiteName = "DHE-PSK-AES128-GCM-SHA256";
constexpr std::size_t chunkSize = 16384;

struct Options {
    std::string host;
    std::string port;
    std::string source;  // the local address to connect from; any when empty
    std::string identity;
    std::vector<unsigned char> key;
    bool quiet = false;
    // As in s_client: the end of standard input closes the session unless -ign_eof (which
    // -quiet implies) is in force; the last of the three wins.
    bool ignoreInputEnd = false;
    bool renegotiate = false;
};

int nibble(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

std::optional<std::vector<unsigned char>> fromHex(std::string_view hex) {
    if (hex.empty() || hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = nibble(hex[i]);
        const int low = nibble(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return bytes;
}

// HOST:PORT, with an IPv6 host in brackets.
bool splitAddress(std::string_view address, Options& options) {
    const auto colon = address.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == address.size()) {
        return false;
    }
    std::string_view host = address.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    options.host = host;
    options.port = address.substr(colon + 1);
    return !options.host.empty();
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-quiet") {
            options.quiet = true;
            options.ignoreInputEnd = true;
        } else if (arg == "-ign_eof") {
            options.ignoreInputEnd = true;
        } else if (arg == "-no_ign_eof") {
            options.ignoreInputEnd = false;
        } else if (arg == "-renegotiate") {
            options.renegotiate = true;
        } else if (arg == "-tls1_2") {
            // the only version this client speaks
        } else if (arg == "-connect" && hasValue) {
            if (!splitAddress(argv[++i], options)) {
                std::fprintf(stderr, "tls_psk_client: -connect wants HOST:PORT\n");
                return std::nullopt;
            }
        } else if (arg == "-cipher" && hasValue) {
            if (argv[++i] != onlySuiteName) {
                std::fprintf(stderr, "tls_psk_client: the only cipher is %s\n",
                             onlySuiteName.data());
                return std::nullopt;
            }
        } else if (arg == "-bind" && hasValue) {
            options.source = argv[++i];
        } else if (arg == "-psk_identity" && hasValue) {
            options.identity = argv[++i];
        } else if (arg == "-psk" && hasValue) {
            auto key = fromHex(argv[++i]);
            if (!key) {
                std::fprintf(stderr, "tls_psk_client: -psk wants the key in hexadecimal\n");
                return std::nullopt;
            }
            options.key = std::move(*key);
        } else {
            std::fprintf(stderr, "tls_psk_client: unknown or incomplete option %s\n", argv[i]);
            return std::nullopt;
        }
    }
    if (options.host.empty() || options.identity.empty() || options.key.empty()) {
        std::fprintf(stderr, "tls_psk_client: -connect, -psk_identity and -psk are required\n");
        return std::nullopt;
    }
    return options;
}

std::string reason(int code) {
    char text[200];
    mbedtls_strerror(code, text, sizeof text);
    return text;
}

bool writeAll(int descriptor, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool waitFor(int descriptor, int code) {
    pollfd ready{descriptor,
                 static_cast<short>(code == MBEDTLS_ERR_SSL_WANT_WRITE ? POLLOUT : POLLIN), 0};
    return poll(&ready, 1, -1) > 0;
}

/// One client session and everything it rests on.
class Client {
  public:
    Client() {
        mbedtls_net_init(&socket_);
        mbedtls_ssl_init(&ssl_);
        mbedtls_ssl_config_init(&config_);
        mbedtls_ctr_drbg_init(&random_);
        mbedtls_entropy_init(&entropy_);
    }
    ~Client() {
        mbedtls_ssl_free(&ssl_);
        mbedtls_ssl_config_free(&config_);
        mbedtls_ctr_drbg_free(&random_);
        mbedtls_entropy_free(&entropy_);
        mbedtls_net_free(&socket_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // mbed TLS's own connect cannot choose the local address.
    int connectFrom(const Options& options) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* source = nullptr;
        addrinfo* target = nullptr;
        int result = MBEDTLS_ERR_NET_UNKNOWN_HOST;
        if (getaddrinfo(options.source.c_str(), nullptr, &hints, &source) == 0 &&
            getaddrinfo(options.host.c_str(), options.port.c_str(), &hints, &target) == 0) {
            const int fd = socket(target->ai_family, SOCK_STREAM, IPPROTO_TCP);
            result = MBEDTLS_ERR_NET_CONNECT_FAILED;
            if (fd >= 0 && bind(fd, source->ai_addr, source->ai_addrlen) == 0 &&
                connect(fd, target->ai_addr, target->ai_addrlen) == 0) {
                socket_.fd = fd;
                result = 0;
            } else if (fd >= 0) {
                close(fd);
            }
        }
        if (source) {
            freeaddrinfo(source);
        }
        if (target) {
            freeaddrinfo(target);
        }
        return result;
    }

    int run(const Options& options) {
        if (!configure(options)) {
            return failed;
        }
        const int connectResult =
            options.source.empty()
                ? mbedtls_net_connect(&socket_, options.host.c_str(), options.port.c_str(),
                                      MBEDTLS_NET_PROTO_TCP)
                : connectFrom(options);
        if (connectResult != 0) {
            std::fprintf(stderr, "tls_psk_client: cannot connect to %s port %s: %s\n",
                         options.host.c_str(), options.port.c_str(), reason(connectResult).c_str());
            return failed;
        }
        if (!options.quiet) {
            std::printf("CONNECTED(%08X)\n", static_cast<unsigned int>(socket_.fd));
        }
        mbedtls_net_set_nonblock(&socket_);
        mbedtls_ssl_set_bio(&ssl_, &socket_, mbedtls_net_send, mbedtls_net_recv, nullptr);
        if (!handshake()) {
            return failed;
        }
        if (!options.quiet) {
            printSession();
        }
        if (options.renegotiate && !renegotiate()) {
            return failed;
        }
        return relay(options.ignoreInputEnd);
    }

  private:
    bool configure(const Options& options) {
        static constexpr int suites[] = {onlySuite, 0};
        static constexpr unsigned char personalisation[] = "tls_psk_client";
        int result = mbedtls_ctr_drbg_seed(&random_, mbedtls_entropy_func, &entropy_,
                                           personalisation, sizeof personalisation);
        if (result == 0) {
            result = mbedtls_ssl_config_defaults(&config_, MBEDTLS_SSL_IS_CLIENT,
                                                 MBEDTLS_SSL_TRANSPORT_STREAM,
                                                 MBEDTLS_SSL_PRESET_DEFAULT);
        }
        if (result == 0) {
            mbedtls_ssl_conf_min_version(&config_, MBEDTLS_SSL_MAJOR_VERSION_3,
                                         MBEDTLS_SSL_MINOR_VERSION_3);
            mbedtls_ssl_conf_max_version(&config_, MBEDTLS_SSL_MAJOR_VERSION_3,
                                         MBEDTLS_SSL_MINOR_VERSION_3);
            mbedtls_ssl_conf_ciphersuites(&config_, suites);
            mbedtls_ssl_conf_rng(&config_, mbedtls_ctr_drbg_random, &random_);
            // Offered, as s_client offers it, so that a server issuing tickets shows.
            mbedtls_ssl_conf_session_tickets(&config_, MBEDTLS_SSL_SESSION_TICKETS_ENABLED);
            mbedtls_ssl_conf_renegotiation(&config_, options.renegotiate
                                                         ? MBEDTLS_SSL_RENEGOTIATION_ENABLED
                                                         : MBEDTLS_SSL_RENEGOTIATION_DISABLED);
            result = mbedtls_ssl_conf_psk(
                &config_, options.key.data(), options.key.size(),
                reinterpret_cast<const unsigned char*>(options.identity.data()),
                options.identity.size());
        }
        if (result == 0) {
            result = mbedtls_ssl_setup(&ssl_, &config_);
        }
        if (result != 0) {
            std::fprintf(stderr, "tls_psk_client: TLS setup failed: %s\n", reason(result).c_str());
        }
        return result == 0;
    }

    // Step by step, to note the server's group and the extended master secret before the
    // handshake's state is freed at its end.
    bool handshake() {
        while (ssl_.state != MBEDTLS_SSL_HANDSHAKE_OVER) {
            const int result = mbedtls_ssl_handshake_step(&ssl_);
            if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE) {
                if (!waitFor(socket_.fd, result)) {
                    return false;
                }
                continue;
            }
            if (result != 0) {
                std::fprintf(stderr, "tls_psk_client: handshake failed: %s\n",
                             reason(result).c_str());
                return false;
            }
            if (ssl_.handshake != nullptr) {
                if (const auto bits = mbedtls_mpi_bitlen(&ssl_.handshake->dhm_ctx.P); bits > 0) {
                    groupBits_ = bits;
                }
                extendedMasterSecret_ =
                    ssl_.handshake->extended_ms == MBEDTLS_SSL_EXTENDED_MS_ENABLED;
            }
        }
        return true;
    }

    bool renegotiate() {
        while (true) {
            const int result = mbedtls_ssl_renegotiate(&ssl_);
            if (result == 0) {
                std::printf("RENEGOTIATED\n");
                std::fflush(stdout);
                return true;
            }
            if (result != MBEDTLS_ERR_SSL_WANT_READ && result != MBEDTLS_ERR_SSL_WANT_WRITE) {
                std::fprintf(stderr, "tls_psk_client: renegotiation failed: %s\n",
                             reason(result).c_str());
                return false;
            }
            if (!waitFor(socket_.fd, result)) {
                return false;
            }
        }
    }

    void printSession() {
        const char* protocol = mbedtls_ssl_get_version(&ssl_);
        const std::string suite =
            mbedtls_ssl_get_ciphersuite_id(mbedtls_ssl_get_ciphersuite(&ssl_)) == onlySuite
                ? std::string(onlySuiteName)
                : mbedtls_ssl_get_ciphersuite(&ssl_);
        std::printf("---\n");
        if (groupBits_ > 0) {
            std::printf("Server Temp Key: DH, %zu bits\n", groupBits_);
        }
        std::printf("---\nNew, %s, Cipher is %s\nSSL-Session:\n", protocol, suite.c_str());
        std::printf("    Protocol  : %s\n    Cipher    : %s\n", protocol, suite.c_str());
        if (ssl_.session != nullptr && ssl_.session->ticket_len > 0) {
            std::printf("    TLS session ticket lifetime hint: %u (seconds)\n",
                        static_cast<unsigned int>(ssl_.session->ticket_lifetime));
        }
        std::printf("    Extended master secret: %s\n---\n", extendedMasterSecret_ ? "yes" : "no");
        std::fflush(stdout);
    }

    // Standard input to the session, the session to standard output, until one of them ends.
    // A chunk of input is written whole before the next is read; the session is read all the
    // while, so a peer that answers while it is still taking input is never stalled.
    int relay(bool ignoreInputEnd) {
        std::vector<unsigned char> outgoing;
        std::size_t outgoingStart = 0;
        bool inputOpen = true;
        unsigned char chunk[chunkSize];
        while (true) {
            const int status = drainSession(chunk);
            if (status >= 0) {
                return status;
            }
            int wanted = MBEDTLS_ERR_SSL_WANT_READ;
            if (outgoingStart < outgoing.size()) {
                const int result = mbedtls_ssl_write(&ssl_, outgoing.data() + outgoingStart,
                                                     outgoing.size() - outgoingStart);
                if (result > 0) {
                    outgoingStart += static_cast<std::size_t>(result);
                    continue;
                }
                if (result != MBEDTLS_ERR_SSL_WANT_READ && result != MBEDTLS_ERR_SSL_WANT_WRITE) {
                    std::fprintf(stderr, "tls_psk_client: write failed: %s\n",
                                 reason(result).c_str());
                    return failed;
                }
                wanted = result;
            }
            const bool readInput = inputOpen && outgoingStart == outgoing.size();
            pollfd ready[2] = {
                {socket_.fd,
                 static_cast<short>(wanted == MBEDTLS_ERR_SSL_WANT_WRITE ? POLLIN | POLLOUT
                                                                         : POLLIN),
                 0},
                {readInput ? STDIN_FILENO : -1, POLLIN, 0}};
            if (poll(ready, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return failed;
            }
            if (readInput && (ready[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
                if (count > 0) {
                    outgoing.assign(chunk, chunk + count);
                    outgoingStart = 0;
                } else if (count == 0 || errno != EINTR) {
                    inputOpen = false;
                    if (!ignoreInputEnd) {
                        mbedtls_ssl_close_notify(&ssl_);
                        return closed;
                    }
                }
            }
        }
    }

    // Copies whatever the session has to standard output: -1 while it stays open, else the
    // exit status.
    int drainSession(unsigned char (&chunk)[chunkSize]) {
        while (true) {
            const int result = mbedtls_ssl_read(&ssl_, chunk, sizeof chunk);
            if (result > 0) {
                if (!writeAll(STDOUT_FILENO, chunk, static_cast<std::size_t>(result))) {
                    return closed;  // whoever read our output is gone
                }
                continue;
            }
            if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE) {
                return -1;
            }
            if (result == 0 || result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY ||
                result == MBEDTLS_ERR_SSL_CONN_EOF) {
                return closed;
            }
            std::fprintf(stderr, "tls_psk_client: read failed: %s\n", reason(result).c_str());
            return failed;
        }
    }

    mbedtls_net_context socket_;
    mbedtls_ssl_context ssl_;
    mbedtls_ssl_config config_;
    mbedtls_ctr_drbg_context random_;
    mbedtls_entropy_context entropy_;
    std::size_t groupBits_ = 0;
    bool extendedMasterSecret_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // A peer that is gone shows as a failed write, not as the end of this program.
    std::signal(SIGPIPE, SIG_IGN);
    const auto options = parse(argc, argv);
    if (!options) {
        return usageError;
    }
    Client client;
    return client.run(*options);
}
