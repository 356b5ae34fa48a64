// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/tls_asio/EstablishedTlsStream.hpp"

#include <algorithm>
#include <climits>
#include <span>

#include "core/crypto/SecretErasure.hpp"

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
    // Tries requests queued before start() at once: bytes read ahead during the handshake may
    // already sit in the session, and the socket would not signal those.
    pump();
}

void EstablishedTlsStream::read(std::size_t maximum) {
    if (closed_) {
        return;
    }
    readRequests_.push_back(maximum == 0 ? 1 : std::min<std::size_t>(maximum, INT_MAX));
    if (failed_ || ended_) {
        pump();  // completes it at once with the error
    } else if (!pumping_ && endpoint_->hasPending()) {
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
        // The sent event may drop the owner; this reference keeps the stream alive until
        // updateInterest() is done.
        auto self = shared_from_this();
        pumping_ = true;
        pumpWrites();
        pumping_ = false;
        updateInterest();
    }
}

void EstablishedTlsStream::close() {
    // Set first, so that a loop this was called from stops after the current event instead of
    // using the released endpoint.
    closed_ = true;
    readRequests_.clear();
    writeQueue_.clear();
    release();
}

void EstablishedTlsStream::release() {
    // The watch goes first, while this stream still holds the endpoint whose descriptor is
    // watched.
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
        const std::size_t maximum = readRequests_.front();
        std::uint8_t* const buffer = readBufferFor(maximum);
        const auto transfer = endpoint_->read(buffer, maximum);
        if (transfer.outcome == TlsEndpoint::Outcome::done) {
            readRequests_.pop_front();
            Bytes content(buffer, buffer + transfer.count);
            // A pairing or resume line holds the PIN or a token: no copy stays behind here.
            eraseSecret(std::span(buffer, transfer.count));
            events_.received({std::move(content), false, std::nullopt});
            if (endpoint_ && !endpoint_->hasPending()) {
                // A controller's message comes alone in its segment, so the socket is most
                // likely empty now; readiness is level-triggered and calls back if it is not.
                // Waiting for it spares the read that would only find nothing.
                readBlocked_ = Blocked::onRead;
                return;
            }
            continue;
        }
        if (transfer.outcome == TlsEndpoint::Outcome::ended) {
            endStream();
        } else if ((readBlocked_ = blockedBy(transfer.outcome)) != Blocked::no) {
            return;
        } else {
            fail("The connection failed: " + endpoint_->lastErrorText());
        }
    }
}

std::uint8_t* EstablishedTlsStream::readBufferFor(std::size_t size) {
    if (size > readBufferSize_) {
        readBuffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        readBufferSize_ = size;
    }
    return readBuffer_.get();
}

void EstablishedTlsStream::pumpWrites() {
    while (!writeQueue_.empty() && !closed_) {
        if (failed_) {
            writeQueue_.pop_front();
            events_.sent();
            continue;
        }
        Bytes& content = writeQueue_.front();
        if (content.empty()) {
            writeQueue_.pop_front();
            events_.sent();
            continue;
        }
        // The session may take a part (a record's worth at most); the rest goes next.
        const auto transfer = endpoint_->write(content.data(), content.size());
        if (transfer.outcome == TlsEndpoint::Outcome::done) {
            writeBlocked_ = Blocked::no;
            content.erase(content.begin(),
                          content.begin() + static_cast<std::ptrdiff_t>(transfer.count));
            if (content.empty()) {
                writeQueue_.pop_front();
                events_.sent();
            }
            continue;
        }
        if ((writeBlocked_ = blockedBy(transfer.outcome)) != Blocked::no) {
            return;
        }
        fail("The connection failed: " + endpoint_->lastErrorText());
    }
}

EstablishedTlsStream::Blocked EstablishedTlsStream::blockedBy(TlsEndpoint::Outcome outcome) {
    switch (outcome) {
        case TlsEndpoint::Outcome::wantRead:
            return Blocked::onRead;
        case TlsEndpoint::Outcome::wantWrite:
            return Blocked::onWrite;
        default:
            return Blocked::no;
    }
}

void EstablishedTlsStream::endStream() {
    // Only reading ends: the endpoint is kept, so queued writes can still go out.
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
    // Set before the events, so a handler that calls read() or write() meets the failed state and
    // not the released endpoint.
    failed_ = true;
    release();
    if (!readRequests_.empty()) {
        readRequests_.pop_front();
        events_.received({std::nullopt, false, text});
    }
    // The received handler may have closed the stream, and no event may follow that.
    if (!closed_) {
        events_.failed(text);
    }
}

void EstablishedTlsStream::updateInterest() {
    if (closed_ || failed_ || !watch_) {
        return;
    }
    // After the peer's end the socket stays readable; keeping the interest would wake the thread
    // again and again for nothing.
    const bool reading = !readRequests_.empty() && !ended_;
    const bool writing = !writeQueue_.empty();
    const bool wantRead = (reading && readBlocked_ == Blocked::onRead) ||
                          (writing && writeBlocked_ == Blocked::onRead);
    // A queued write waits for writability unless the session needs input first. With one blocked
    // read and no writes the result is read only; a write blocked on input also asks for read
    // only, as a writable socket would not help it.
    const bool wantWrite = (reading && readBlocked_ == Blocked::onWrite) ||
                           (writing && writeBlocked_ != Blocked::onRead);
    // Passes on changes only, since a watcher may have to post each call to another thread.
    if (wantRead != interestRead_ || wantWrite != interestWrite_) {
        interestRead_ = wantRead;
        interestWrite_ = wantWrite;
        watch_->setInterest(wantRead, wantWrite);
    }
}

}  // namespace nimbletrace
