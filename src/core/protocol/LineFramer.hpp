// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/protocol/InputMessage.hpp"
#include "core/protocol/NativeFrameIngressLimiter.hpp"
#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// Cuts one session's received byte stream into '\n'-terminated lines under the budgets of its
/// NativeFrameIngressLimiter, decodes each line and hands the message to the session. It owns
/// the byte buffer and the limiter; the transport and the session's decisions stay outside.
///
/// Not reentrant: the handler must neither call processChunk nor destroy the framer while a
/// call is running (a session keeps itself alive for the duration of the call).
class LineFramer {
  public:
    enum class Verdict { keepReading, close, stopped };

    /// The line delimiter; a carriage return before it is part of the line.
    static constexpr std::uint8_t lineDelimiter = 0x0A;
    /// Longest line, not counting its delimiter.
    static constexpr std::size_t maximumLineLength = 2048;
    /// Longest remainder kept while waiting for its delimiter.
    static constexpr std::size_t maximumUnterminatedLength = 2048;

    class Handler {
      public:
        virtual ~Handler() = default;
        virtual WallInstant now() = 0;                         // read again at each window refresh
        virtual bool isAuthorized() = 0;                       // asked when a line fails to decode
        virtual bool handleMessage(InputMessage message) = 0;  // false: the session finished, stop
    };

    /// One received chunk (may be empty). close = a breach: the caller cancels the connection
    /// and finishes the session; stopped = handleMessage returned false; keepReading otherwise.
    /// Once a call has answered close or stopped, later calls do nothing and answer the same.
    Verdict processChunk(std::span<const std::uint8_t> chunk, Handler& handler);

    /// Bytes received but not yet consumed as lines.
    std::size_t bufferedByteCount() const { return buffer_.size(); }

    const NativeFrameIngressLimiter& limiter() const { return limiter_; }

    /// Admits the backlog of a stall of the receiver's beyond the line and byte budgets.
    void allowBacklog(const ReceiverStall& stall, WallInstant now) {
        limiter_.allowBacklog(stall, now);
    }

  private:
    /// Frames, decodes and hands over every complete line in the buffer, then drops the
    /// consumed bytes from its front in one move.
    Verdict consumeLines(Handler& handler);

    std::vector<std::uint8_t> buffer_;
    NativeFrameIngressLimiter limiter_;
    std::optional<Verdict> finalVerdict_;
};

}  // namespace nimbletrace
