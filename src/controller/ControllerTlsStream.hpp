// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2027 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <asio/async_result.hpp>
#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "adapters/tls_asio/PskTlsConfiguration.hpp"
#include "adapters/tls_asio/TlsEndpoint.hpp"

namespace nimbletrace::controller {

/// The controller's TLS client stream on Asio's event loop: a TCP socket that the caller
/// connects, then a TLS session (TlsEndpoint) over it that waits for the socket's readiness
/// with async_wait. It is an Asio AsyncReadStream and AsyncWriteStream (hence the two
/// snake_case members), so asio::async_read_until and asio::async_write work on it.
///
/// Errors come as asio::error_code: the peer ending its stream is asio::error::eof, a reset
/// connection asio::error::connection_reset, a closed stream asio::error::operation_aborted,
/// any other TLS failure an error of tlsCategory() whose message is the TLS library's reason.
/// One operation of each kind at a time, on the io_context's one thread.
class ControllerTlsStream {
  public:
    using executor_type = asio::ip::tcp::socket::executor_type;

    /// `configuration` is a client configuration with its identity and key already set.
    ControllerTlsStream(asio::io_context& io, std::shared_ptr<PskTlsConfiguration> configuration);
    ControllerTlsStream(const ControllerTlsStream&) = delete;
    ControllerTlsStream& operator=(const ControllerTlsStream&) = delete;

    executor_type get_executor() { return socket_.get_executor(); }
    /// Connect this before the handshake.
    asio::ip::tcp::socket& socket() { return socket_; }

    template <typename Handler>
    void asyncHandshake(Handler&& handler) {
        asio::post(get_executor(),
                   Operation<Step::handshake, asio::mutable_buffer, std::decay_t<Handler>>{
                       this, {}, std::forward<Handler>(handler)});
    }

    template <typename MutableBuffers, typename Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token) {
        return initiate<Step::read>(firstOf<asio::mutable_buffer>(buffers),
                                    std::forward<Token>(token));
    }

    template <typename ConstBuffers, typename Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token) {
        return initiate<Step::write>(firstOf<asio::const_buffer>(buffers),
                                     std::forward<Token>(token));
    }

    /// Ends the session and the connection; waiting operations complete with
    /// asio::error::operation_aborted.
    void close();

    static const asio::error_category& tlsCategory();

  private:
    enum class Step { handshake, read, write };

    struct Attempt {
        asio::error_code error;
        std::size_t count = 0;
        bool wantRead = false;
        bool wantWrite = false;
    };

    // One read, write or handshake: tries the session, waits for the readiness it asks for,
    // tries again. Always first run from the loop, so no handler runs inside its initiation.
    template <Step step, typename Buffer, typename Handler>
    struct Operation {
        ControllerTlsStream* stream;
        Buffer buffer;
        Handler handler;

        void operator()(const asio::error_code& waited = {}) {
            const Attempt attempt = waited ? Attempt{waited} : attemptOnce();
            if (attempt.wantRead || attempt.wantWrite) {
                auto& socket = stream->socket_;
                socket.async_wait(attempt.wantRead ? asio::ip::tcp::socket::wait_read
                                                   : asio::ip::tcp::socket::wait_write,
                                  std::move(*this));
            } else if constexpr (step == Step::handshake) {
                std::move(handler)(attempt.error);
            } else {
                std::move(handler)(attempt.error, attempt.count);
            }
        }

        Attempt attemptOnce() {
            if constexpr (step == Step::handshake) {
                return stream->attemptHandshake();
            } else if constexpr (step == Step::read) {
                return stream->attemptRead(buffer);
            } else {
                return stream->attemptWrite(buffer);
            }
        }
    };

    template <Step step, typename Buffer, typename Token>
    auto initiate(Buffer buffer, Token&& token) {
        return asio::async_initiate<Token, void(asio::error_code, std::size_t)>(
            [this, buffer](auto&& handler) {
                asio::post(get_executor(),
                           Operation<step, Buffer, std::decay_t<decltype(handler)>>{
                               this, buffer, std::forward<decltype(handler)>(handler)});
            },
            token);
    }

    // TLS reads and writes one contiguous range at a time, as a TCP send of a record does.
    template <typename Buffer, typename Buffers>
    static Buffer firstOf(const Buffers& buffers) {
        for (auto it = asio::buffer_sequence_begin(buffers);
             it != asio::buffer_sequence_end(buffers); ++it) {
            if (Buffer buffer(*it); buffer.size() > 0) {
                return buffer;
            }
        }
        return Buffer();
    }

    Attempt attemptHandshake();
    Attempt attemptRead(asio::mutable_buffer buffer);
    Attempt attemptWrite(asio::const_buffer buffer);
    Attempt attemptOf(TlsEndpoint::Transfer transfer) const;

    std::shared_ptr<PskTlsConfiguration> configuration_;
    asio::ip::tcp::socket socket_;
    std::unique_ptr<TlsEndpoint> endpoint_;  // made at the first step after connecting
};

}  // namespace nimbletrace::controller
