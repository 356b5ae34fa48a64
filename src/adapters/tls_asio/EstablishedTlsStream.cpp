// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/EstablishedTlsStream.hpp"

#include <openssl/err.h>

#include <climits>

namespace nimbletrace {
namespace {

const char* const peerEndedText = "the peer ended the stream";
const char* const closedText = "the connection is closed";

}  // namespace

EstablishedTlsStream::EstablishedTlsStream(DescriptorWatcher& watcher,
                                           std::shared_ptr<TlsEndpoint> endpoint, Events events)
    : watcher_(watcher), endpoint_(std::move(endpoint)), events_(std::move(events)) {}

void EstablishedTlsStream::start() {
    // Made here rather than in the constructor: the callback holds this stream weakly.
    watch_ = watcher_.watch(endpoint_->descriptor(), [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->pump();
        }
    });
    pump();
}

void EstablishedTlsStream::read(std::size_t maximum) {
    if (closed_) {
        return;
    }
    readRequests_.push_back(maximum == 0 ? 1 : std::min<std::size_t>(maximum, INT_MAX));
    if (failed_ || ended_) {
        pump();  // completes it at once with the error
    } else if (!pumping_ && SSL_has_pending(endpoint_->ssl())) {
        pump();
    } else {
        updateInterest();
    }
}

void EstablishedTlsStream::write(Bytes content) {
    if (closed_) {
        return;
    }
    writeQueue_.push_back(std::move(content));
    if (!pumping_) {
        auto self = shared_from_this();
        pumping_ = true;
        pumpWrites();
        pumping_ = false;
        updateInterest();
    }
}

void EstablishedTlsStream::close() {
    closed_ = true;
    readRequests_.clear();
    writeQueue_.clear();
    release();
}

void EstablishedTlsStream::release() {
    watch_.reset();
    endpoint_.reset();
}

void EstablishedTlsStream::pump() {
    if (pumping_) {
        return;  // the running pump goes on with whatever was just asked
    }
    auto self = shared_from_this();  // an event may drop the owner
    pumping_ = true;
    pumpReads();
    pumpWrites();
    pumping_ = false;
    updateInterest();
}

void EstablishedTlsStream::pumpReads() {
    while (!readRequests_.empty() && !closed_) {
        if (failed_ || ended_) {
            readRequests_.pop_front();
            events_.received({std::nullopt, false, failed_ ? closedText : peerEndedText});
            continue;
        }
        Bytes buffer(readRequests_.front());
        ERR_clear_error();
        const int count =
            SSL_read(endpoint_->ssl(), buffer.data(), static_cast<int>(buffer.size()));
        if (count > 0) {
            readRequests_.pop_front();
            buffer.resize(static_cast<std::size_t>(count));
            events_.received({std::move(buffer), false, std::nullopt});
            if (endpoint_ && !SSL_has_pending(endpoint_->ssl())) {
                // A controller's message comes alone in its segment, so the socket is most
                // likely empty now; readiness is level-triggered and calls back if it is not.
                // Waiting for it spares the read that would only find nothing.
                readBlocked_ = Blocked::onRead;
                return;
            }
            continue;
        }
        const int error = SSL_get_error(endpoint_->ssl(), count);
        if (error == SSL_ERROR_ZERO_RETURN) {
            endStream();
        } else if ((readBlocked_ = blockedBy(error)) != Blocked::no) {
            return;
        } else {
            fail("The connection failed: " + TlsEndpoint::lastErrorText("it was reset"));
        }
    }
}

void EstablishedTlsStream::pumpWrites() {
    while (!writeQueue_.empty() && !closed_) {
        if (failed_) {
            writeQueue_.pop_front();
            events_.sent();
            continue;
        }
        const Bytes& content = writeQueue_.front();
        int written = 0;
        if (!content.empty()) {
            ERR_clear_error();
            written = SSL_write(endpoint_->ssl(), content.data(), static_cast<int>(content.size()));
        }
        if (content.empty() || written > 0) {
            writeQueue_.pop_front();
            writeBlocked_ = Blocked::no;
            events_.sent();
            continue;
        }
        if ((writeBlocked_ = blockedBy(SSL_get_error(endpoint_->ssl(), written))) != Blocked::no) {
            return;
        }
        fail("The connection failed: " + TlsEndpoint::lastErrorText("it was reset"));
    }
}

EstablishedTlsStream::Blocked EstablishedTlsStream::blockedBy(int error) {
    switch (error) {
        case SSL_ERROR_WANT_READ:
            return Blocked::onRead;
        case SSL_ERROR_WANT_WRITE:
            return Blocked::onWrite;
        default:
            return Blocked::no;
    }
}

void EstablishedTlsStream::endStream() {
    ended_ = true;
    readRequests_.pop_front();
    events_.received({std::nullopt, true, std::nullopt});
}

// The read in progress fails with the error, then the owner hears of the failure; the
// requests still queued complete afterwards (the pump goes on over them).
void EstablishedTlsStream::fail(const std::string& text) {
    if (failed_ || closed_) {
        return;
    }
    failed_ = true;
    release();
    if (!readRequests_.empty()) {
        readRequests_.pop_front();
        events_.received({std::nullopt, false, text});
    }
    if (!closed_) {
        events_.failed(text);
    }
}

void EstablishedTlsStream::updateInterest() {
    if (closed_ || failed_ || !watch_) {
        return;
    }
    const bool reading = !readRequests_.empty() && !ended_;
    const bool writing = !writeQueue_.empty();
    const bool wantRead = (reading && readBlocked_ == Blocked::onRead) ||
                          (writing && writeBlocked_ == Blocked::onRead);
    const bool wantWrite = (reading && readBlocked_ == Blocked::onWrite) ||
                           (writing && writeBlocked_ != Blocked::onRead);
    if (wantRead != interestRead_ || wantWrite != interestWrite_) {
        interestRead_ = wantRead;
        interestWrite_ = wantWrite;
        watch_->setInterest(wantRead, wantWrite);
    }
}

}  // namespace nimbletrace
