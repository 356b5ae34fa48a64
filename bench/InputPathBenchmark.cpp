// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Lines per second through the receiver's input path: LineFramer cuts a session's byte stream
// into lines, each is decoded into an InputMessage and checked with isValidInput, as a session
// does for an authorised controller. The handler's clock moves a second per reading, so every
// line opens a fresh budget window: the figures measure the code, not a budget closing the
// stream.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/protocol/InputMessage.hpp"
#include "core/protocol/LineFramer.hpp"

namespace nimbletrace {
namespace {

class CountingHandler : public LineFramer::Handler {
  public:
    WallInstant now() override {
        clock_ = clock_ + 1.0;
        return clock_;
    }
    bool isAuthorized() override { return true; }
    bool handleMessage(InputMessage message) override {
        ++lines;
        validLines += message.isValidInput() ? 1 : 0;
        return true;
    }

    std::int64_t lines = 0;
    std::int64_t validLines = 0;

  private:
    WallInstant clock_{800000000.0};
};

/// Typical move lines as a controller writes them, with deltas of varying shape.
const std::string_view moveLines[] = {
    R"({"kind":"move","dx":3.25,"dy":-1.5,"button":0})",
    R"({"kind":"move","dx":-0.75,"dy":2,"button":0})",
    R"({"kind":"move","dx":12.125,"dy":0.5,"button":0})",
    R"({"kind":"move","dx":0,"dy":-7.0625,"button":0})",
};

std::string moveStream(std::size_t minimumBytes) {
    std::string stream;
    while (stream.size() < minimumBytes) {
        for (const auto line : moveLines) {
            stream.append(line).push_back('\n');
        }
    }
    return stream;
}

/// A move line padded to the longest admitted length with a key the decoder ignores.
std::string longestMoveLine() {
    const std::string head = R"({"kind":"move","dx":3.25,"dy":-1.5,"button":0,"pad":")";
    const std::string tail = "\"}";
    return head + std::string(LineFramer::maximumLineLength - head.size() - tail.size(), 'p') +
           tail;
}

std::string longLineStream(std::size_t minimumBytes) {
    const std::string line = longestMoveLine() + '\n';
    std::string stream;
    while (stream.size() < minimumBytes) {
        stream += line;
    }
    return stream;
}

/// Feeds `stream` round and round in chunks of `chunkBytes`; the stream is whole lines, so a
/// chunk that wraps past its end still carries valid lines.
void frameStream(benchmark::State& state, const std::string& stream) {
    const auto chunkBytes = static_cast<std::size_t>(state.range(0));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    LineFramer framer;
    CountingHandler handler;
    std::size_t offset = 0;
    std::int64_t fedBytes = 0;
    for (auto _ : state) {
        std::size_t left = chunkBytes;
        while (left > 0) {
            const std::size_t take = std::min(left, stream.size() - offset);
            if (framer.processChunk(std::span(bytes + offset, take), handler) !=
                LineFramer::Verdict::keepReading) {
                state.SkipWithError("the framer closed the stream");
                return;
            }
            offset = (offset + take) % stream.size();
            left -= take;
        }
        fedBytes += static_cast<std::int64_t>(chunkBytes);
    }
    if (handler.validLines != handler.lines) {
        state.SkipWithError("a line was not valid input");
    }
    state.SetItemsProcessed(handler.lines);
    state.SetBytesProcessed(fedBytes);
}

void BM_FrameMoveLines(benchmark::State& state) {
    static const std::string stream = moveStream(1 << 20);
    frameStream(state, stream);
}

void BM_FrameMoveLinePerChunk(benchmark::State& state) {
    std::string lines[std::size(moveLines)];
    for (std::size_t index = 0; index < std::size(moveLines); ++index) {
        lines[index] = std::string(moveLines[index]) + '\n';
    }
    LineFramer framer;
    CountingHandler handler;
    std::size_t index = 0;
    for (auto _ : state) {
        const auto& line = lines[index];
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
        if (framer.processChunk(std::span(bytes, line.size()), handler) !=
            LineFramer::Verdict::keepReading) {
            state.SkipWithError("the framer closed the stream");
            return;
        }
        index = (index + 1) % std::size(lines);
    }
    if (handler.validLines != handler.lines) {
        state.SkipWithError("a line was not valid input");
    }
    state.SetItemsProcessed(handler.lines);
}

void BM_FrameLongestLines(benchmark::State& state) {
    static const std::string stream = longLineStream(1 << 20);
    frameStream(state, stream);
}

void BM_DecodeMoveLine(benchmark::State& state) {
    std::size_t index = 0;
    for (auto _ : state) {
        auto message = InputMessage::decode(moveLines[index]);
        benchmark::DoNotOptimize(message);
        index = (index + 1) % std::size(moveLines);
    }
    state.SetItemsProcessed(state.iterations());
}

// One line per chunk, as a controller sending at its display's rate delivers them; 4 KiB chunks
// that cut lines in two; and the largest chunk a session asks for.
BENCHMARK(BM_FrameMoveLinePerChunk);
BENCHMARK(BM_FrameMoveLines)->ArgName("chunkBytes")->Arg(4096)->Arg(65536);
BENCHMARK(BM_FrameLongestLines)->ArgName("chunkBytes")->Arg(2049)->Arg(65536);
BENCHMARK(BM_DecodeMoveLine);

}  // namespace
}  // namespace nimbletrace
