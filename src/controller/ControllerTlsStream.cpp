// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2027 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ControllerTlsStream.hpp"

#include <unistd.h>

#include <mutex>
#include <vector>

namespace nimbletrace::controller {
namespace {

/// TLS failures as error codes: each distinct reason text gets a code, so that an error's
/// message() is the TLS library's reason. The reasons are a small fixed set of texts.
class TlsErrorCategory : public asio::error_category {
  public:
    const char* name() const noexcept override { return "tls"; }

    std::string message(int code) const override {
        std::lock_guard lock(mutex_);
        return code > 0 && static_cast<std::size_t>(code) <= reasons_.size()
                   ? reasons_[static_cast<std::size_t>(code) - 1]
                   : "TLS failure";
    }

    int codeFor(const std::string& reason) {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < reasons_.size(); ++i) {
            if (reasons_[i] == reason) {
                return static_cast<int>(i + 1);
            }
        }
        reasons_.push_back(reason.empty() ? "TLS failure" : reason);
        return static_cast<int>(reasons_.size());
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> reasons_;
};

TlsErrorCategory& tlsErrors() {
    static TlsErrorCategory category;
    return category;
}

}  // namespace

ControllerTlsStream::ControllerTlsStream(asio::io_context& io,
                                         std::shared_ptr<PskTlsConfiguration> configuration)
    : configuration_(std::move(configuration)), socket_(io) {}

const asio::error_category& ControllerTlsStream::tlsCategory() {
    return tlsErrors();
}

void ControllerTlsStream::close() {
    endpoint_.reset();
    asio::error_code ignored;
    socket_.close(ignored);
}

// The session gets a duplicate of the socket's descriptor: it owns and closes its copy, while
// the socket keeps its own for the readiness waits and for close().
ControllerTlsStream::Attempt ControllerTlsStream::attemptHandshake() {
    if (!endpoint_) {
        if (!socket_.is_open()) {
            return {asio::error::operation_aborted};
        }
        const int descriptor = dup(socket_.native_handle());
        if (descriptor < 0) {
            return {asio::error_code(errno, asio::error::get_system_category())};
        }
        endpoint_ = TlsEndpoint::make(configuration_, descriptor);
        if (!endpoint_) {
            return {asio::error_code(tlsErrors().codeFor("cannot set up the TLS session"),
                                     tlsErrors())};
        }
    }
    const auto outcome = endpoint_->handshake();
    return attemptOf({outcome, 0});
}

ControllerTlsStream::Attempt ControllerTlsStream::attemptRead(asio::mutable_buffer buffer) {
    if (!endpoint_) {
        return {asio::error::operation_aborted};
    }
    if (buffer.size() == 0) {
        return {};
    }
    return attemptOf(endpoint_->read(static_cast<std::uint8_t*>(buffer.data()), buffer.size()));
}

ControllerTlsStream::Attempt ControllerTlsStream::attemptWrite(asio::const_buffer buffer) {
    if (!endpoint_) {
        return {asio::error::operation_aborted};
    }
    if (buffer.size() == 0) {
        return {};
    }
    return attemptOf(
        endpoint_->write(static_cast<const std::uint8_t*>(buffer.data()), buffer.size()));
}

ControllerTlsStream::Attempt ControllerTlsStream::attemptOf(TlsEndpoint::Transfer transfer) const {
    switch (transfer.outcome) {
        case TlsEndpoint::Outcome::done:
            return {.error = {}, .count = transfer.count};
        case TlsEndpoint::Outcome::wantRead:
            return {.error = {}, .count = 0, .wantRead = true};
        case TlsEndpoint::Outcome::wantWrite:
            return {.error = {}, .count = 0, .wantRead = false, .wantWrite = true};
        case TlsEndpoint::Outcome::ended:
            return {asio::error::eof};
        case TlsEndpoint::Outcome::failed:
            break;
    }
    if (endpoint_->lastFailureWasReset()) {
        return {asio::error::connection_reset};
    }
    return {asio::error_code(tlsErrors().codeFor(endpoint_->lastErrorText()), tlsErrors())};
}

}  // namespace nimbletrace::controller
