#include "ControllerClient.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/ssl.h>
#include <asio/connect.hpp>
#include <asio/read_until.hpp>
#include <asio/ssl/error.hpp>
#include <asio/write.hpp>

#include <chrono>
#include <cstring>
#include <iostream>

namespace nimbletrace::controller {
namespace {

using asio::ip::tcp;

constexpr const char* cipherSuite = "DHE-PSK-AES128-GCM-SHA256";
constexpr std::string_view pairedPrefix = "paired:";
constexpr std::size_t inputChunkSize = 4096;
// Replies are short lines; a peer that never ends one is not a receiver.
constexpr std::size_t longestReply = 65536;

enum ExitStatus { succeeded = 0, connectionFailed = 1, connectionBroke = 3 };

// The local static asks OpenSSL for an index once per process. configuredContext and
// clientCredential must use the same index, or the stored client would not be found.
int credentialSlot() {
    static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return slot;
}

// OpenSSL calls this during the handshake to fill its identity and psk buffers. The return value
// is the key length in bytes; 0 means no credential and makes the handshake fail, which
// handshakeDone then reports.
unsigned int clientCredential(SSL* ssl, const char* /*hint*/, char* identity,
                              unsigned int maximumIdentityLength, unsigned char* psk,
                              unsigned int maximumKeyLength) {
    const auto* client = static_cast<const ControllerClient*>(
        SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), credentialSlot()));
    if (client == nullptr) {
        return 0;
    }
    const auto& credential = client->credential();
    // The identity goes out as a C string: it needs room for its terminator.
    if (credential.identity.size() >= maximumIdentityLength ||
        credential.key.size() > maximumKeyLength || credential.key.empty()) {
        return 0;
    }
    // The extra byte is the terminator, hence the >= above: with a limit of 128, an identity of
    // 127 characters fits and one of 128 does not. The key has no terminator and may fill its
    // buffer exactly.
    std::memcpy(identity, credential.identity.c_str(), credential.identity.size() + 1);
    std::memcpy(psk, credential.key.data(), credential.key.size());
    return static_cast<unsigned int>(credential.key.size());
}

// A receiver that closes the socket without a TLS close_notify gives stream_truncated instead of
// eof. Both count as an ordinary end, so streamEnded chooses the exit status.
bool endsTheStream(const asio::error_code& error) {
    return error == asio::error::eof || error == asio::ssl::error::stream_truncated;
}

bool saveToken(const std::string& path, std::string_view token) {
    // O_NOFOLLOW: a planted link must not redirect the token; fchmod narrows an older file.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (file < 0) {
        return false;
    }
    std::string content(token);
    content += '\n';
    const bool written =
        fchmod(file, S_IRUSR | S_IWUSR) == 0 &&
        write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    return close(file) == 0 && written;
}

// Configured before any stream exists: an SSL session copies the suites and the callback
// from its context when it is made.
asio::ssl::context configuredContext(const ControllerClient* client) {
    asio::ssl::context tls(asio::ssl::context::tls_client);
    SSL_CTX* ctx = tls.native_handle();
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_cipher_list(ctx, cipherSuite);
    SSL_CTX_set_ex_data(ctx, credentialSlot(), const_cast<ControllerClient*>(client));
    SSL_CTX_set_psk_client_callback(ctx, clientCredential);
    return tls;
}

}  // namespace

ControllerClient::ControllerClient(const ControllerOptions& options, Credential credential,
                                   std::optional<std::string> firstLine)
    : options_(options),
      credential_(std::move(credential)),
      firstLine_(std::move(firstLine)),
      tls_(configuredContext(this)),
      stream_(io_, tls_),
      timer_(io_),
      input_(io_) {}

int ControllerClient::run() {
    asio::error_code error;
    tcp::resolver resolver(io_);
    const auto endpoints = resolver.resolve(options_.host, std::to_string(options_.port), error);
    if (error) {
        std::cerr << "nimbletrace-controller: cannot resolve " << options_.host << ": "
                  << error.message() << "\n";
        return connectionFailed;
    }
    // One deadline covers both the TCP connection and the TLS handshake; handshakeDone cancels it.
    // A cancelled wait still runs its handler, but with an error set, so the handler acts only
    // without one.
    timer_.expires_after(std::chrono::milliseconds(options_.timeoutMilliseconds));
    timer_.async_wait([this](const asio::error_code& expired) {
        if (!expired) {
            std::cerr << "nimbletrace-controller: timed out connecting to " << options_.host << ":"
                      << options_.port << "\n";
            finish(connectionFailed);
        }
    });
    asio::async_connect(
        stream_.lowest_layer(), endpoints,
        [this](const asio::error_code& failure, const tcp::endpoint&) { connected(failure); });
    io_.run();
    return status_;
}

void ControllerClient::connected(const asio::error_code& error) {
    if (finished_) {
        return;
    }
    if (error) {
        std::cerr << "nimbletrace-controller: cannot connect to " << options_.host << ":"
                  << options_.port << ": " << error.message() << "\n";
        finish(connectionFailed);
        return;
    }
    asio::error_code ignored;
    stream_.lowest_layer().set_option(tcp::no_delay(true), ignored);
    stream_.async_handshake(asio::ssl::stream_base::client,
                            [this](const asio::error_code& failure) { handshakeDone(failure); });
}

void ControllerClient::handshakeDone(const asio::error_code& error) {
    if (finished_) {
        return;
    }
    if (error) {
        std::cerr << "nimbletrace-controller: TLS handshake failed (" << error.message()
                  << "). The receiver did not accept this "
                  << (options_.credential == ControllerOptions::Credential::pairing
                          ? "PIN: is it right, and is the pairing window open?"
                          : "token.")
                  << "\n";
        finish(connectionFailed);
        return;
    }
    timer_.cancel();
    if (firstLine_) {
        queueLine(*firstLine_);
    }
    readReply();
    startInput();
}

void ControllerClient::readReply() {
    asio::async_read_until(stream_, asio::dynamic_buffer(replyBuffer_, longestReply), '\n',
                           [this](const asio::error_code& error, std::size_t length) {
                               if (finished_) {
                                   return;
                               }
                               if (!error) {
                                   std::string line = replyBuffer_.substr(0, length - 1);
                                   replyBuffer_.erase(0, length);
                                   printReply(std::move(line));
                                   readReply();
                               } else if (endsTheStream(error)) {
                                   if (!replyBuffer_.empty()) {
                                       printReply(std::move(replyBuffer_));
                                   }
                                   finish(succeeded);
                               } else {
                                   std::cerr << "nimbletrace-controller: connection broke: "
                                             << error.message() << "\n";
                                   finish(connectionBroke);
                               }
                           });
}

void ControllerClient::printReply(std::string line) {
    if (options_.tokenFile && line.starts_with(pairedPrefix)) {
        if (!saveToken(*options_.tokenFile, std::string_view(line).substr(pairedPrefix.size()))) {
            std::cerr << "nimbletrace-controller: cannot save the token to " << *options_.tokenFile
                      << ": " << std::strerror(errno) << "\n";
        }
        line = pairedPrefix;  // the token itself stays in the file
    }
    std::cout << line << std::endl;
}

void ControllerClient::startInput() {
    asio::error_code error;
    // input_ gets a duplicate, so closing it in finish leaves standard input itself open.
    input_.assign(dup(STDIN_FILENO), error);
    if (!error) {
        readInput();
        return;
    }
    // Regular files and /dev/null cannot be polled; they never block, so read them now.
    std::string chunk(inputChunkSize, '\0');
    ssize_t count = 0;
    // This loop runs inside the handshake's handler, so the commands gather in writeQueue_ and are
    // written one after another once control is back in io_.run().
    while ((count = read(STDIN_FILENO, chunk.data(), chunk.size())) > 0) {
        takeInput(std::string_view(chunk).substr(0, static_cast<std::size_t>(count)), false);
    }
    takeInput({}, true);
}

void ControllerClient::readInput() {
    inputBuffer_.resize(inputChunkSize);
    input_.async_read_some(
        asio::buffer(inputBuffer_), [this](const asio::error_code& failure, std::size_t count) {
            if (finished_) {
                return;
            }
            takeInput(std::string_view(inputBuffer_).substr(0, count), static_cast<bool>(failure));
            if (!failure) {
                readInput();
            }
        });
}

void ControllerClient::takeInput(std::string_view chunk, bool ended) {
    pendingInput_ += chunk;
    std::size_t lineEnd = 0;
    while ((lineEnd = pendingInput_.find('\n')) != std::string::npos) {
        queueLine(pendingInput_.substr(0, lineEnd));
        pendingInput_.erase(0, lineEnd + 1);
    }
    if (ended) {
        if (!pendingInput_.empty()) {
            queueLine(std::move(pendingInput_));
            pendingInput_.clear();
        }
        inputEnded_ = true;
        lingerIfIdle();
    }
}

void ControllerClient::queueLine(std::string line) {
    line += '\n';
    writeQueue_.push_back(std::move(line));
    writeNext();
}

void ControllerClient::writeNext() {
    if (writing_ || writeQueue_.empty() || finished_) {
        return;
    }
    writing_ = true;
    // The write reads the front string's own memory. push_back on a deque keeps references to its
    // elements valid, so lines may be queued meanwhile, but the front may be popped only in the
    // handler. writing_ prevents a second async_write on the stream, which could mix the bytes of
    // two lines.
    asio::async_write(stream_, asio::buffer(writeQueue_.front()),
                      [this](const asio::error_code& error, std::size_t) {
                          writing_ = false;
                          writeQueue_.pop_front();
                          if (finished_) {
                              return;
                          }
                          if (error) {
                              std::cerr
                                  << "nimbletrace-controller: connection broke: " << error.message()
                                  << "\n";
                              finish(connectionBroke);
                              return;
                          }
                          writeNext();
                          lingerIfIdle();
                      });
}

void ControllerClient::lingerIfIdle() {
    if (!inputEnded_ || writing_ || !writeQueue_.empty() || finished_) {
        return;
    }
    timer_.expires_after(std::chrono::milliseconds(options_.lingerMilliseconds));
    timer_.async_wait([this](const asio::error_code& cancelled) {
        if (!cancelled) {
            finish(succeeded);
        }
    });
}

void ControllerClient::finish(int status) {
    if (finished_) {
        return;
    }
    finished_ = true;
    status_ = status;
    asio::error_code ignored;
    timer_.cancel();
    input_.close(ignored);
    stream_.lowest_layer().close(ignored);
    io_.stop();
}

}  // namespace nimbletrace::controller
