// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ControllerOptions.hpp"
#include "ControllerTlsStream.hpp"
#include "ports/SecretItemAccess.hpp"

namespace nimbletrace::controller {

/// One controller connection on one thread: connect, TLS 1.2 pre-shared-key handshake, then
/// standard input commands out and reply lines in until the receiver closes or the linger time
/// after the end of input has passed. Once the receiver has accepted a pair or resume, a
/// heartbeat goes out whenever nothing else was sent for the heartbeat interval.
class ControllerClient {
  public:
    struct Credential {
        std::string identity;
        Bytes key;  // secret: never printed
    };

    /// Where an issued token goes instead of standard output.
    struct TokenSink {
        std::function<bool(std::string_view token)> save;  // false with errno set
        std::string place;                                 // for the error line
    };

    ControllerClient(const ControllerOptions& options, Credential credential,
                     std::optional<std::string> firstLine, std::optional<TokenSink> tokenSink);
    ControllerClient(const ControllerClient&) = delete;
    ControllerClient& operator=(const ControllerClient&) = delete;

    /// Runs until done; the process's exit status.
    int run();

  private:
    void connected(const asio::error_code& error);
    void handshakeDone(const asio::error_code& error);
    void readReply();
    void takeReply(std::string line);
    void authorised();
    void awaitAnswer();
    void streamEnded();
    void restartHeartbeat();
    void startInput();
    void readInput();
    void takeInput(std::string_view chunk, bool ended);
    void takeCommand(std::string_view line);
    void queueLine(std::string line);
    void writeNext();
    void lingerIfIdle();
    void finish(int status);

    ControllerOptions options_;
    Credential credential_;
    std::optional<std::string> firstLine_;
    std::optional<TokenSink> tokenSink_;
    asio::io_context io_;
    std::string tlsSetupError_;
    std::shared_ptr<PskTlsConfiguration> tls_;  // nothing when the TLS library refused it
    ControllerTlsStream stream_;
    asio::steady_timer timer_;
    asio::steady_timer heartbeat_;
    asio::posix::stream_descriptor input_;
    std::string replyBuffer_;
    std::string inputBuffer_;
    std::string pendingInput_;
    std::deque<std::string> writeQueue_;
    bool writing_ = false;
    bool authorised_ = false;
    std::size_t inputLineNumber_ = 0;
    bool inputEnded_ = false;
    bool finished_ = false;
    int status_ = 0;
};

}  // namespace nimbletrace::controller
