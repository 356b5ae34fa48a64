// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "adapters/tls_asio/TlsEndpoint.hpp"
#include "ports/Bytes.hpp"
#include "ports/DescriptorWatcher.hpp"
#include "ports/TransportConnection.hpp"

namespace nimbletrace {

/// A connection whose handshake is done, served on the main thread: reads and writes go
/// straight through the TLS session when the main loop says the socket is ready, so a
/// controller's message costs one wake-up of the main thread and no hand-off between threads.
///
/// Requests complete in order. Events are called synchronously from the readiness callback or
/// from write(); they may call back into this stream (read, write, close) or drop its owner.
/// Main thread only.
class EstablishedTlsStream : public std::enable_shared_from_this<EstablishedTlsStream> {
  public:
    struct Events {
        std::function<void(TransportConnection::Received)> received;  // once per read()
        std::function<void()> sent;                                   // once per write()
        std::function<void(const std::string& errorText)> failed;     // once, last
    };

    EstablishedTlsStream(DescriptorWatcher& watcher, std::shared_ptr<TlsEndpoint> endpoint,
                         Events events);

    void start();
    void read(std::size_t maximum);
    void write(Bytes content);
    /// Closes the connection at once; no event follows, and requests made afterwards are
    /// dropped unanswered (the owner answers them).
    void close();

  private:
    enum class Blocked { no, onRead, onWrite };

    void pump();
    void pumpReads();
    std::uint8_t* readBufferFor(std::size_t size);
    void pumpWrites();
    Blocked blockedBy(TlsEndpoint::Outcome outcome);
    void endStream();
    void fail(const std::string& text);
    void release();
    void updateInterest();

    DescriptorWatcher& watcher_;
    std::shared_ptr<TlsEndpoint> endpoint_;
    Events events_;
    std::unique_ptr<DescriptorWatch> watch_;
    std::deque<std::size_t> readRequests_;
    // Where the session decrypts into before a read completes with what it got: made for the
    // largest request so far, so a read costs no zero-fill of its maximum; only the bytes a
    // read wrote are wiped once they are copied out.
    std::unique_ptr<std::uint8_t[]> readBuffer_;
    std::size_t readBufferSize_ = 0;
    std::deque<Bytes> writeQueue_;
    Blocked readBlocked_ = Blocked::onRead;
    Blocked writeBlocked_ = Blocked::no;
    bool interestRead_ = false;
    bool interestWrite_ = false;
    bool pumping_ = false;
    bool ended_ = false;   // the peer ended its stream: reads fail from here on
    bool failed_ = false;  // reads fail and writes complete unsent from here on
    bool closed_ = false;  // closed by the owner: nothing more happens
};

}  // namespace nimbletrace
