// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/protocol/LineFramer.hpp"

#include <cstring>
#include <string_view>

namespace nimbletrace {

LineFramer::Verdict LineFramer::processChunk(std::span<const std::uint8_t> chunk,
                                             Handler& handler) {
    if (finalVerdict_) {
        return *finalVerdict_;
    }
    limiter_.refreshWindow(handler.now());
    // The whole chunk is judged before any line in it is framed; a refused chunk is not kept.
    Verdict verdict = Verdict::close;
    if (limiter_.admitBytes(chunk.size())) {
        buffer_.insert(buffer_.end(), chunk.begin(), chunk.end());
        verdict = consumeLines(handler);
    } else {
        breach_ = Breach::bytes;
    }
    if (verdict != Verdict::keepReading) {
        finalVerdict_ = verdict;
        // Nothing reads the buffer again, yet a refused session may live on until its transport
        // reports the cancellation: the unread rest of a chunk must not stay behind meanwhile.
        buffer_.clear();
        buffer_.shrink_to_fit();
    }
    return verdict;
}

LineFramer::Verdict LineFramer::consumeLines(Handler& handler) {
    std::size_t consumed = 0;
    Verdict verdict = Verdict::keepReading;
    for (;;) {
        const std::size_t remaining = buffer_.size() - consumed;
        const std::uint8_t* start = buffer_.data() + consumed;
        const void* delimiter =
            remaining == 0 ? nullptr : std::memchr(start, lineDelimiter, remaining);
        if (delimiter == nullptr) {
            if (remaining > maximumUnterminatedLength) {
                verdict = Verdict::close;
                breach_ = Breach::bytes;
            }
            break;
        }
        const auto length =
            static_cast<std::size_t>(static_cast<const std::uint8_t*>(delimiter) - start);
        limiter_.refreshWindow(handler.now());
        // The length check comes first: an empty or over-long line ends the session even when
        // the line budget is already spent.
        if (length == 0 || length > maximumLineLength || !limiter_.admitFrame()) {
            verdict = Verdict::close;
            breach_ = length == 0                  ? Breach::malformed
                      : length > maximumLineLength ? Breach::bytes
                                                   : Breach::rate;
            break;
        }
        // The line is decoded where it lies; the buffer is not touched until the loop ends.
        const std::string_view line(reinterpret_cast<const char*>(start), length);
        consumed += length + 1;
        auto message = InputMessage::decode(line);
        if (!message) {
            if (limiter_.admitMalformedFrame(handler.isAuthorized())) {
                continue;
            }
            verdict = Verdict::close;
            breach_ = Breach::malformed;
            break;
        }
        if (!handler.handleMessage(std::move(*message))) {
            verdict = Verdict::stopped;
            break;
        }
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
    return verdict;
}

}  // namespace nimbletrace
