// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ControllerClient.hpp"

#include <unistd.h>

#include <asio/connect.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>

#include <chrono>
#include <cstring>
#include <iostream>

#include "ControllerCommand.hpp"
#include "core/protocol/InputMessage.hpp"

namespace nimbletrace::controller {
namespace {

using asio::ip::tcp;

// Runs one controller session over TLS: connect, handshake, an optional first line, then commands
// from standard input go out while replies go to standard output. Handlers run one at a time on
// io_ inside run(), so they share the queues and flags without locks. timer_ serves in turn as the
// connect limit, the limit on a pair or resume answer, and the linger before a normal end; arming
// it again cancels the earlier wait. Whatever ends the session goes through finish(), which fixes
// the exit status and stops the loop.
constexpr std::string_view pairedPrefix = "paired:";
constexpr std::string_view resumedReply = "ok";
constexpr std::string_view refusedResumeReply = "pair";
// The size of one read, not a limit on a command: longer lines gather in pendingInput_.
constexpr std::size_t inputChunkSize = 4096;
// Replies are short lines; a peer that never ends one is not a receiver.
constexpr std::size_t longestReply = 65536;

// The process's result: connectionFailed covers setup up to and including a missing pair or resume
// answer, connectionBroke a read or write error after the handshake, refused a pair or resume
// turned down.
enum ExitStatus { succeeded = 0, connectionFailed = 1, connectionBroke = 3, refused = 4 };

bool endsTheStream(const asio::error_code& error) {
    return error == asio::error::eof;
}

// The receiver refuses a key it does not hold with a TLS alert. A connection it ends without
// one (it closes connections that crowd its slots or stall) says nothing about the credential.
bool closedWithoutAVerdict(const asio::error_code& error) {
    return endsTheStream(error) || error == asio::error::connection_reset ||
           error == asio::error::connection_aborted || error == asio::error::broken_pipe;
}

// The identity and key go into the configuration, which keeps its own copies of both.
std::shared_ptr<PskTlsConfiguration> clientConfiguration(
    const ControllerClient::Credential& credential, std::string& errorText) {
    auto tls = PskTlsConfiguration::make(PskTlsConfiguration::Role::client, errorText);
    if (!tls) {
        return nullptr;
    }
    if (!tls->setClientCredential(credential.identity, credential.key, errorText)) {
        return nullptr;
    }
    return tls;
}

}  // namespace

// Members are built in the order the class declares them, so credential_ and tlsSetupError_ must
// precede tls_ there, and io_ and tls_ must precede stream_. A failed TLS setup leaves tls_ null
// with the reason in tlsSetupError_; run() tests for that before it uses stream_.
ControllerClient::ControllerClient(const ControllerOptions& options, Credential credential,
                                   std::optional<std::string> firstLine,
                                   std::optional<TokenSink> tokenSink)
    : options_(options),
      credential_(std::move(credential)),
      firstLine_(std::move(firstLine)),
      tokenSink_(std::move(tokenSink)),
      tls_(clientConfiguration(credential_, tlsSetupError_)),
      stream_(io_, tls_),
      timer_(io_),
      heartbeat_(io_),
      input_(io_) {}

int ControllerClient::run() {
    if (!tls_) {
        std::cerr << "nimbletrace-controller: " << tlsSetupError_ << "\n";
        return connectionFailed;
    }
    asio::error_code error;
    tcp::resolver resolver(io_);
    // Blocks, and comes before the timer is armed, so the timeout counts from the first connection
    // attempt.
    const auto endpoints = resolver.resolve(options_.host, std::to_string(options_.port), error);
    if (error) {
        std::cerr << "nimbletrace-controller: cannot resolve " << options_.host << ": "
                  << error.message() << "\n";
        return connectionFailed;
    }
    // Covers the TLS handshake as well as the connection, because only handshakeDone() cancels it.
    timer_.expires_after(std::chrono::milliseconds(options_.timeoutMilliseconds));
    timer_.async_wait([this](const asio::error_code& expired) {
        // A cancelled or rearmed wait also calls its handler, with an error; no error means that
        // the time really ran out.
        if (!expired) {
            std::cerr << "nimbletrace-controller: timed out connecting to " << options_.host << ":"
                      << options_.port << "\n";
            finish(connectionFailed);
        }
    });
    asio::async_connect(
        stream_.socket(), endpoints,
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
    // Lets short lines leave at once instead of waiting to be merged; the session works without
    // it, so a failure is ignored.
    stream_.socket().set_option(tcp::no_delay(true), ignored);
    stream_.asyncHandshake([this](const asio::error_code& failure) { handshakeDone(failure); });
}

void ControllerClient::handshakeDone(const asio::error_code& error) {
    if (finished_) {
        return;
    }
    // Tested before the general case, or a busy receiver would be reported as a wrong PIN or
    // token.
    if (error && closedWithoutAVerdict(error)) {
        std::cerr << "nimbletrace-controller: TLS handshake failed (" << error.message()
                  << "): the receiver closed the connection during the handshake. It may be "
                     "busy with other connections; try again.\n";
        finish(connectionFailed);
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
    // Queued before startInput(), so it goes out ahead of any command. awaitAnswer() then arms
    // timer_ again, now for the answer.
    if (firstLine_) {
        queueLine(*firstLine_);
        awaitAnswer();
    }
    readReply();
    startInput();
}

void ControllerClient::readReply() {
    // A reply that reaches longestReply without a newline completes with an error that is not end
    // of stream, so it ends the session as a broken connection.
    asio::async_read_until(stream_, asio::dynamic_buffer(replyBuffer_, longestReply), '\n',
                           [this](const asio::error_code& error, std::size_t length) {
                               if (finished_) {
                                   return;
                               }
                               if (!error) {
                                   // `length` includes the newline, and the buffer may already
                                   // hold more: with "ok\nnext" it is 3, the line is "ok", and
                                   // "next" stays for the following read.
                                   std::string line = replyBuffer_.substr(0, length - 1);
                                   replyBuffer_.erase(0, length);
                                   takeReply(std::move(line));
                                   readReply();
                               } else if (endsTheStream(error)) {
                                   // A last reply without a newline still counts, and is taken
                                   // before streamEnded(): an "ok" here turns the result from
                                   // refused into succeeded.
                                   if (!replyBuffer_.empty()) {
                                       takeReply(std::move(replyBuffer_));
                                   }
                                   streamEnded();
                               } else {
                                   std::cerr << "nimbletrace-controller: connection broke: "
                                             << error.message() << "\n";
                                   finish(connectionBroke);
                               }
                           });
}

void ControllerClient::takeReply(std::string line) {
    const bool resuming = options_.firstMessage == ControllerOptions::FirstMessage::resume;
    // Means a refusal only while a resume is waiting for its answer; at other times the same word
    // is printed like any reply.
    if (resuming && !authorised_ && line == refusedResumeReply) {
        std::cout << line << std::endl;
        std::cerr << "nimbletrace-controller: the receiver refused the token: it no longer "
                     "trusts this controller (forgotten, or reset). Pair again.\n";
        finish(refused);
        return;
    }
    // With a sink, "paired:abc" saves "abc" and prints "paired:"; without one the whole line is
    // printed. A failed save is reported, but the session goes on, and the shortened line still
    // passes the prefix test below.
    if (line.starts_with(pairedPrefix) && tokenSink_) {
        if (!tokenSink_->save(std::string_view(line).substr(pairedPrefix.size()))) {
            std::cerr << "nimbletrace-controller: cannot save the token to " << tokenSink_->place
                      << ": " << std::strerror(errno) << "\n";
        }
        line = pairedPrefix;  // the token itself stays in the file
    }
    std::cout << line << std::endl;
    if (line == resumedReply || line.starts_with(pairedPrefix)) {
        authorised();
    }
}

void ControllerClient::authorised() {
    // Only the first acceptance counts, so a later "ok" cannot cancel a linger that is running.
    if (authorised_) {
        return;
    }
    authorised_ = true;
    timer_.cancel();
    restartHeartbeat();
    // Input may have ended while the answer was pending, when no linger could start, and the
    // cancel above stops one already running. This call starts it in both cases.
    lingerIfIdle();
}

// A pair or resume is answered (or refused by a close) before input may end the session: the
// receiver may take a while to save a pairing.
void ControllerClient::awaitAnswer() {
    timer_.expires_after(std::chrono::milliseconds(options_.timeoutMilliseconds));
    timer_.async_wait([this](const asio::error_code& cancelled) {
        // Cancelling cannot call back a wait that has already expired and is queued, hence the
        // second test.
        if (!cancelled && !authorised_) {
            std::cerr << "nimbletrace-controller: the receiver did not answer the "
                      << (options_.firstMessage == ControllerOptions::FirstMessage::pair ? "pairing"
                                                                                         : "resume")
                      << " in time\n";
            finish(connectionFailed);
        }
    });
}

// The receiver answers a refused pair, and a resume it cannot take, by closing.
void ControllerClient::streamEnded() {
    if (!authorised_ && options_.firstMessage == ControllerOptions::FirstMessage::pair) {
        std::cerr << "nimbletrace-controller: the receiver refused the pairing: the PIN was "
                     "not accepted, or pairing is blocked for a minute after repeated failures.\n";
        finish(refused);
        return;
    }
    if (!authorised_ && options_.firstMessage == ControllerOptions::FirstMessage::resume) {
        std::cerr << "nimbletrace-controller: the receiver closed the connection without "
                     "accepting the token.\n";
        finish(refused);
        return;
    }
    // A close after acceptance, or in a session that sent no pair or resume, is a normal end.
    finish(succeeded);
}

// Restarted by every line that goes out: a heartbeat is due only after a quiet interval.
void ControllerClient::restartHeartbeat() {
    if (!authorised_ || options_.heartbeatMilliseconds == 0 || finished_) {
        return;
    }
    // Setting a new expiry cancels the pending wait. With an interval of 1000 ms and lines sent at
    // 0 and 600 ms, the heartbeat is due at 1600 ms.
    heartbeat_.expires_after(std::chrono::milliseconds(options_.heartbeatMilliseconds));
    heartbeat_.async_wait([this](const asio::error_code& cancelled) {
        if (!cancelled && !finished_) {
            // queueLine() calls restartHeartbeat(), which is what makes this single wait repeat.
            queueLine(InputMessage{.kind = InputMessage::Kind::heartbeat}.encode());
        }
    });
}

void ControllerClient::startInput() {
    asio::error_code error;
    // input_ owns and closes the descriptor it is given, so it gets a duplicate and standard input
    // stays open for the read() below.
    input_.assign(dup(STDIN_FILENO), error);
    if (!error) {
        readInput();
        return;
    }
    // Regular files and /dev/null cannot be polled; they never block, so read them now.
    std::string chunk(inputChunkSize, '\0');
    ssize_t count = 0;
    // No other handler runs during this loop, so the lines collect in writeQueue_ until the input
    // is used up. A read error (-1) ends the input just as end of file (0) does.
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
            // Any failure, end of file included, counts as the end of input.
            takeInput(std::string_view(inputBuffer_).substr(0, count), static_cast<bool>(failure));
            if (!failure) {
                readInput();
            }
        });
}

// Joins lines that are split across reads: chunks "a\nb" and "c\n" give the commands "a" and "bc".
void ControllerClient::takeInput(std::string_view chunk, bool ended) {
    pendingInput_ += chunk;
    std::size_t lineEnd = 0;
    while ((lineEnd = pendingInput_.find('\n')) != std::string::npos) {
        // The view points into pendingInput_, so the command must be done with it before the
        // erase.
        takeCommand(std::string_view(pendingInput_).substr(0, lineEnd));
        pendingInput_.erase(0, lineEnd + 1);
    }
    if (ended) {
        // The last line may lack its newline.
        if (!pendingInput_.empty()) {
            takeCommand(pendingInput_);
            pendingInput_.clear();
        }
        inputEnded_ = true;
        lingerIfIdle();
    }
}

void ControllerClient::takeCommand(std::string_view line) {
    // Counted before parsing, rejected lines included, so the number in a message matches the line
    // in the input, from 1. A line with an error is skipped and the session goes on.
    ++inputLineNumber_;
    const auto parsed = ControllerCommand::parse(line);
    if (const auto* wire = std::get_if<ControllerCommand::WireLine>(&parsed)) {
        queueLine(wire->json);
    } else if (const auto* error = std::get_if<ControllerCommand::Error>(&parsed)) {
        std::cerr << "nimbletrace-controller: line " << inputLineNumber_ << ": " << error->text
                  << "\n";
    }
}

void ControllerClient::queueLine(std::string line) {
    line += '\n';
    writeQueue_.push_back(std::move(line));
    writeNext();
    restartHeartbeat();
}

void ControllerClient::writeNext() {
    // One write at a time: overlapping writes on the stream could mix their bytes. Lines queued
    // meanwhile are sent by the completion handler.
    if (writing_ || writeQueue_.empty() || finished_) {
        return;
    }
    writing_ = true;
    // The buffer only refers to the front string, which must stay in the queue untouched until the
    // handler pops it.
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
                          // Follows writeNext(), which sets writing_ again if lines remain, so the
                          // linger starts only after the last one.
                          lingerIfIdle();
                      });
}

void ControllerClient::lingerIfIdle() {
    const bool answerPending =
        options_.firstMessage != ControllerOptions::FirstMessage::none && !authorised_;
    // Lingers only when input has ended, everything is written and no pair or resume answer is
    // due. Replies are still read and printed during the linger.
    if (!inputEnded_ || writing_ || !writeQueue_.empty() || finished_ || answerPending) {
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
    // The first call decides the status; later ones change nothing.
    if (finished_) {
        return;
    }
    finished_ = true;
    status_ = status;
    asio::error_code ignored;
    timer_.cancel();
    heartbeat_.cancel();
    input_.close(ignored);
    stream_.close();
    // Makes run() return without waiting for the handlers that the cancels and closes above have
    // queued.
    io_.stop();
}

}  // namespace nimbletrace::controller
