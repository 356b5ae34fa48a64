/*
 * Runs one connection's TLS session through asio: the handshake first, then at most one read and
 * one write at a time, taken from two queues. read() and write() queue a request, and the pumps
 * start the front one once phase_ is ready and nothing of that kind is in flight; each successful
 * completion pumps again. fail() and close() change phase_, close the socket and answer what is
 * still queued, while an operation in flight answers through its own handler.
 */
#include "adapters/tls_asio/TlsStream.hpp"

#include <asio/error.hpp>
#include <asio/ssl/error.hpp>
#include <asio/write.hpp>

#include "adapters/tls_asio/AsioTlsConnection.hpp"

namespace nimbletrace {
namespace {

using State = TransportConnection::State;

bool endsTheStream(const asio::error_code& error) {
    // A peer that closes TCP without a TLS close_notify has still ended its stream; the line
    // protocol drops any unfinished line either way.
    return error == asio::error::eof || error == asio::ssl::error::stream_truncated;
}

}  // namespace

// stream_ is built from tls_, as the parameter has been moved from by then. tls_ must stay
// declared before stream_, which also makes the session go before the context it points into.
TlsStream::TlsStream(Scheduler& scheduler, std::shared_ptr<NetworkThread> network,
                     asio::ip::tcp::socket socket, std::shared_ptr<ServerTlsContext> tls)
    : scheduler_(scheduler),
      network_(std::move(network)),
      tls_(std::move(tls)),
      stream_(std::move(socket), tls_->native()) {}

void TlsStream::startHandshake() {
    if (phase_ != Phase::created) {
        return;
    }
    phase_ = Phase::handshaking;
    stream_.async_handshake(asio::ssl::stream_base::server,
                            [self = shared_from_this()](const asio::error_code& error) {
                                self->handshakeFinished(error);
                            });
}

void TlsStream::handshakeFinished(const asio::error_code& error) {
    if (phase_ != Phase::handshaking) {
        return;  // closed meanwhile; the owner reports cancelled itself
    }
    if (error) {
        fail("TLS handshake failed: " + error.message());
        return;
    }
    phase_ = Phase::ready;
    postState({State::ready, {}});
    // Requests queued during the handshake were held back by the pumps, and nothing else would
    // start them now.
    pumpRead();
    pumpWrite();
}

void TlsStream::fail(const std::string& text) {
    // Set before the socket closes, so the handlers of aborted operations see that the phase is no
    // longer ready and do not fail a second time.
    phase_ = Phase::failed;
    postState({State::failed, text});
    finishQueuedOperations(text);
    asio::error_code ignored;
    stream_.lowest_layer().close(ignored);
}

void TlsStream::read(std::size_t maximum) {
    // Queued even after a failure or close, so that finishQueuedOperations() answers it in order
    // behind any read still in flight.
    readRequests_.push_back(maximum);
    if (phase_ == Phase::failed || phase_ == Phase::closed) {
        finishQueuedOperations("the connection is closed");
        return;
    }
    pumpRead();
}

void TlsStream::pumpRead() {
    if (phase_ != Phase::ready || reading_ || readRequests_.empty()) {
        return;
    }
    reading_ = true;
    // The handler shares the buffer because asio does not keep it alive. The request sets its size
    // and the result cuts it down: a request for 4096 that receives 120 bytes delivers 120.
    auto buffer = std::make_shared<Bytes>(readRequests_.front());
    readRequests_.pop_front();
    stream_.async_read_some(
        asio::buffer(*buffer),
        [self = shared_from_this(), buffer](const asio::error_code& error, std::size_t count) {
            self->reading_ = false;
            if (count > 0) {
                buffer->resize(count);
                self->postReceived({std::move(*buffer), false, std::nullopt});
            }
            if (!error) {
                self->pumpRead();
            } else if (endsTheStream(error)) {
                // phase_ stays ready, so writes can still go out after the peer has ended its
                // side.
                self->postReceived({std::nullopt, true, std::nullopt});
                self->finishQueuedOperations("the peer ended the stream");
            } else if (self->phase_ == Phase::ready) {
                self->postReceived({std::nullopt, false, error.message()});
                self->fail("The connection failed: " + error.message());
            } else {
                // close() or a failed write came first and has already closed the socket; only the
                // answers are left to give.
                self->postReceived({std::nullopt, false, error.message()});
                self->finishQueuedOperations(error.message());
            }
        });
}

void TlsStream::write(Bytes content) {
    writeQueue_.push_back(std::move(content));
    if (phase_ == Phase::failed || phase_ == Phase::closed) {
        finishQueuedOperations("the connection is closed");
        return;
    }
    pumpWrite();
}

void TlsStream::pumpWrite() {
    if (phase_ != Phase::ready || writing_ || writeQueue_.empty()) {
        return;
    }
    writing_ = true;
    // asio reads straight from the front element, so it stays in the queue until the handler runs;
    // appending to a deque does not move it. A second write must not start meanwhile, as the two
    // could interleave on the stream.
    asio::async_write(stream_, asio::buffer(writeQueue_.front()),
                      [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                          self->writing_ = false;
                          self->writeQueue_.pop_front();
                          // Posted after an error too: it says that the write is over, not that it
                          // arrived.
                          self->postSent();
                          if (!error) {
                              self->pumpWrite();
                          } else if (self->phase_ == Phase::ready) {
                              self->fail("The connection failed: " + error.message());
                          } else {
                              self->finishQueuedOperations(error.message());
                          }
                      });
}

void TlsStream::close() {
    if (phase_ == Phase::closed) {
        return;
    }
    phase_ = Phase::closed;
    asio::error_code ignored;
    stream_.lowest_layer().close(ignored);
    finishQueuedOperations("the connection is closed");
}

// Completes every queued request that will never run, so each completion is called once.
// Operations already in flight complete through their own handlers.
void TlsStream::finishQueuedOperations(const std::string& error) {
    // With a read in flight the queued ones wait, so their answers cannot overtake it; its handler
    // calls here again if it ends with an error.
    while (!readRequests_.empty() && !reading_) {
        readRequests_.pop_front();
        postReceived({std::nullopt, false, error});
    }
    // Drops from the back because the front may still be in use by asio: of three entries with a
    // write in flight, two are finished here and the front is left to its handler.
    while (writeQueue_.size() > (writing_ ? 1u : 0u)) {
        writeQueue_.pop_back();
        postSent();
    }
}

void TlsStream::postState(TransportConnection::StateChange change) {
    scheduler_.post([owner = owner_, change = std::move(change)] {
        if (auto connection = owner.lock()) {
            connection->deliverState(change);
        }
    });
}

void TlsStream::postReceived(TransportConnection::Received received) {
    // Mutable, because a const capture would make the std::move below copy the bytes.
    scheduler_.post([owner = owner_, received = std::move(received)]() mutable {
        if (auto connection = owner.lock()) {
            connection->deliverReceived(std::move(received));
        }
    });
}

void TlsStream::postSent() {
    scheduler_.post([owner = owner_] {
        if (auto connection = owner.lock()) {
            connection->deliverSent();
        }
    });
}

}  // namespace nimbletrace
