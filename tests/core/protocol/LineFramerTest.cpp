// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "InputMessagePrinting.hpp"
#include "core/protocol/InputMessage.hpp"
#include "core/protocol/LineFramer.hpp"

namespace nimbletrace {
namespace {

using Kind = InputMessage::Kind;
using Verdict = LineFramer::Verdict;

constexpr WallInstant start{800000000.0};

/// The session side of the framer: a hand-set clock, a hand-set authorisation, and a record of
/// every message handed over.
class RecordingHandler : public LineFramer::Handler {
  public:
    WallInstant clock = start;
    bool authorized = false;
    std::vector<InputMessage> messages;
    // Lets a test prove that a finished framer does not even ask for the time.
    int clockReads = 0;
    /// Runs before a message is recorded; answering false finishes the session.
    std::function<bool(const InputMessage&)> onMessage = [](const InputMessage&) { return true; };

    WallInstant now() override {
        ++clockReads;
        return clock;
    }
    bool isAuthorized() override { return authorized; }
    bool handleMessage(InputMessage message) override {
        // The callback sees the message before it is moved into the record. The message is
        // recorded even when the answer is false, so counts include the one that ended the
        // session.
        const bool goOn = onMessage(message);
        messages.push_back(std::move(message));
        return goOn;
    }
};

const std::string heartbeat = R"({"kind":"heartbeat","dx":0,"dy":0,"button":0})";
const std::string move = R"({"kind":"move","dx":3.25,"dy":-1.5,"button":0})";
// This is well-formed JSON, but it lacks the deltas and the button, so it fails at decoding rather
// than at parsing.
const std::string malformed = R"({"kind":"move"})";

/// A heartbeat line of exactly `length` bytes (no delimiter), padded with an ignored key.
std::string heartbeatOfLength(std::size_t length) {
    const std::string head = R"({"kind":"heartbeat","dx":0,"dy":0,"button":0,"pad":")";
    const std::string tail = "\"}";
    // Head and tail take 54 bytes, so a length of 2048 gets 1994 padding characters. A length
    // below 54 would wrap the unsigned subtraction.
    return head + std::string(length - head.size() - tail.size(), 'x') + tail;
}

// Every copy ends with its own delimiter, so the result leaves no unfinished remainder.
std::string repeated(const std::string& line, std::size_t count) {
    std::string lines;
    for (std::size_t index = 0; index < count; ++index) {
        lines += line + '\n';
    }
    return lines;
}

class LineFramerTest : public ::testing::Test {
  protected:
    Verdict send(std::string_view bytes) {
        // The span only borrows the caller's bytes, which need to last just for this call.
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        return framer.processChunk(std::span<const std::uint8_t>(data, bytes.size()), handler);
    }

    // GoogleTest builds a new fixture for each test, so buffers, counters and final verdicts do
    // not leak between tests.
    LineFramer framer;
    RecordingHandler handler;
};

TEST_F(LineFramerTest, HandsOverEveryLineOfAChunkInOrder) {
    EXPECT_EQ(send(heartbeat + '\n' + move + '\n' + heartbeat + '\n'), Verdict::keepReading);
    ASSERT_EQ(handler.messages.size(), 3u);
    EXPECT_EQ(handler.messages[1], *InputMessage::decode(move));
    EXPECT_EQ(framer.bufferedByteCount(), 0u);
}

TEST_F(LineFramerTest, CompletesALineSplitAcrossChunks) {
    EXPECT_EQ(send(move.substr(0, 10)), Verdict::keepReading);
    EXPECT_EQ(send(move.substr(10, 20)), Verdict::keepReading);
    EXPECT_TRUE(handler.messages.empty());
    // The first two pieces hold 10 and 20 bytes. The third completes the line and leaves 5 bytes
    // of the next one buffered.
    EXPECT_EQ(framer.bufferedByteCount(), 30u);
    EXPECT_EQ(send(move.substr(30) + '\n' + heartbeat.substr(0, 5)), Verdict::keepReading);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0].kind, Kind::move);
    EXPECT_EQ(framer.bufferedByteCount(), 5u);
}

TEST_F(LineFramerTest, CarriageReturnBeforeTheDelimiterIsPartOfTheLine) {
    // The carriage return is not stripped; the line still decodes because JSON allows it as
    // trailing whitespace.
    EXPECT_EQ(send(move + "\r\n"), Verdict::keepReading);
    EXPECT_EQ(handler.messages.size(), 1u);
}

TEST_F(LineFramerTest, AdmitsALineOfExactlyTheLongestLength) {
    // The limit of 2048 bytes does not include the delimiter.
    EXPECT_EQ(send(heartbeatOfLength(2048) + '\n'), Verdict::keepReading);
    EXPECT_EQ(handler.messages.size(), 1u);
}

TEST_F(LineFramerTest, ClosesOnALineOneByteLongerThanTheLongest) {
    EXPECT_EQ(send(heartbeatOfLength(2049) + '\n'), Verdict::close);
    EXPECT_TRUE(handler.messages.empty());
}

TEST_F(LineFramerTest, CarriageReturnCountsTowardTheLongestLength) {
    // 2047 bytes plus the carriage return make 2048 and pass; 2048 plus one make 2049 and close.
    EXPECT_EQ(send(heartbeatOfLength(2047) + "\r\n"), Verdict::keepReading);
    EXPECT_EQ(send(heartbeatOfLength(2048) + "\r\n"), Verdict::close);
    EXPECT_EQ(handler.messages.size(), 1u);
}

TEST_F(LineFramerTest, WaitsOnTheLongestUnterminatedRemainder) {
    const std::string line = heartbeatOfLength(2048);
    // A remainder of 2048 bytes may still become an admissible line if the delimiter comes next,
    // so the framer has to wait.
    EXPECT_EQ(send(line), Verdict::keepReading);
    EXPECT_EQ(framer.bufferedByteCount(), 2048u);
    EXPECT_EQ(send("\n"), Verdict::keepReading);
    EXPECT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(framer.bufferedByteCount(), 0u);
}

TEST_F(LineFramerTest, ClosesOnTheByteAfterTheLongestUnterminatedRemainder) {
    const std::string line = heartbeatOfLength(2049);
    EXPECT_EQ(send(line.substr(0, 2048)), Verdict::keepReading);
    // This single byte brings the unfinished line to 2049, too long whatever follows, so the
    // framer closes without waiting for a delimiter.
    EXPECT_EQ(send(line.substr(2048)), Verdict::close);
}

TEST_F(LineFramerTest, ClosesOnAnOverlongRemainderLeftBehindCompleteLines) {
    // The complete line is handed over before the remainder behind it is judged, hence one message
    // despite the close.
    EXPECT_EQ(send(heartbeat + '\n' + std::string(2049, ' ')), Verdict::close);
    EXPECT_EQ(handler.messages.size(), 1u);
}

TEST_F(LineFramerTest, ClosesOnALoneDelimiter) {
    EXPECT_EQ(send("\n"), Verdict::close);
}

TEST_F(LineFramerTest, ClosesOnAnEmptyLineRightAfterAnotherLine) {
    // An empty line is not skipped: it closes the session, and the heartbeat behind it is never
    // reached.
    EXPECT_EQ(send(heartbeat + "\n\n" + heartbeat + '\n'), Verdict::close);
    EXPECT_EQ(handler.messages.size(), 1u);
}

TEST_F(LineFramerTest, EmptyChunkChangesNothing) {
    EXPECT_EQ(send(move.substr(0, 7)), Verdict::keepReading);
    const auto limiter = framer.limiter();
    // Half a second stays inside the window, so comparing the whole limiter shows that nothing in
    // it moved.
    handler.clock = start + 0.5;
    EXPECT_EQ(send(""), Verdict::keepReading);
    EXPECT_EQ(framer.limiter(), limiter);
    EXPECT_EQ(framer.bufferedByteCount(), 7u);
}

TEST_F(LineFramerTest, EmptyChunkOpensANewWindowOnceASecondHasPassed) {
    EXPECT_EQ(send(heartbeat + '\n'), Verdict::keepReading);
    handler.clock = start + 1.0;
    // Even without bytes, a chunk checks the window against the clock and restarts both counts at
    // zero.
    EXPECT_EQ(send(""), Verdict::keepReading);
    EXPECT_EQ(framer.limiter().windowStarted, start + 1.0);
    EXPECT_EQ(framer.limiter().bytesInWindow, 0);
    EXPECT_EQ(framer.limiter().framesInWindow, 0);
}

TEST_F(LineFramerTest, FirstChunkOpensAWindowAndCountsEveryByte) {
    EXPECT_EQ(send(heartbeat + '\n' + heartbeat.substr(0, 4)), Verdict::keepReading);
    EXPECT_EQ(framer.limiter().windowStarted, start);
    // The 5 is the delimiter plus the four bytes of the unfinished line. Those bytes count at
    // once, but the line counts only when it completes.
    EXPECT_EQ(framer.limiter().bytesInWindow, static_cast<std::int64_t>(heartbeat.size() + 5));
    EXPECT_EQ(framer.limiter().framesInWindow, 1);
}

// 128 lines of 2047 bytes and their delimiters are exactly 262144 bytes, and 128 lines are well
// within the line budget.
const std::string budgetLines = repeated(heartbeatOfLength(2047), 128);

TEST_F(LineFramerTest, AdmitsExactlyTheByteBudgetInOneWindow) {
    ASSERT_EQ(budgetLines.size(), 262144u);
    // Four chunks of 65536 bytes make up the budget, and each holds exactly 32 lines of 2048 bytes
    // with delimiters.
    for (std::size_t offset = 0; offset < budgetLines.size(); offset += 65536) {
        EXPECT_EQ(send(std::string_view(budgetLines).substr(offset, 65536)), Verdict::keepReading);
    }
    EXPECT_EQ(handler.messages.size(), 128u);
    handler.clock = start + 0.999;
    // One more byte in the same window goes over the budget.
    EXPECT_EQ(send("{"), Verdict::close);
    EXPECT_EQ(framer.bufferedByteCount(), 0u);  // the refused chunk is not kept
}

TEST_F(LineFramerTest, ByteBudgetStartsAfreshInTheNextWindow) {
    EXPECT_EQ(send(budgetLines), Verdict::keepReading);
    handler.clock = start + 1.0;
    EXPECT_EQ(send(heartbeat + '\n'), Verdict::keepReading);
    EXPECT_EQ(handler.messages.size(), 129u);
}

TEST_F(LineFramerTest, JudgesAChunkOverTheByteBudgetBeforeFramingAnyOfIt) {
    // Although the first 262144 bytes would fit by themselves, the chunk is judged as a whole and
    // none of its lines are delivered.
    EXPECT_EQ(send(budgetLines + heartbeat + '\n'), Verdict::close);
    EXPECT_TRUE(handler.messages.empty());
}

TEST_F(LineFramerTest, AdmitsExactlyTheLineBudgetInOneWindow) {
    // 399 lines and then 1 reach the budget of 400 across two chunks; the next line closes.
    EXPECT_EQ(send(repeated(heartbeat, 399)), Verdict::keepReading);
    handler.clock = start + 0.999;
    EXPECT_EQ(send(repeated(heartbeat, 1)), Verdict::keepReading);
    EXPECT_EQ(handler.messages.size(), 400u);
    EXPECT_EQ(send(repeated(heartbeat, 1)), Verdict::close);
    EXPECT_EQ(handler.messages.size(), 400u);
}

TEST_F(LineFramerTest, ClosesOnTheLineAfterTheBudgetWithinOneChunk) {
    // 401 of these lines come to under 19000 bytes, so it is the line budget that closes here, not
    // the byte budget.
    EXPECT_EQ(send(repeated(move, 401)), Verdict::close);
    EXPECT_EQ(handler.messages.size(), 400u);
}

TEST_F(LineFramerTest, ALineCompletingOneSecondAfterTheWindowStartOpensANewWindow) {
    EXPECT_EQ(send(repeated(heartbeat, 400)), Verdict::keepReading);
    handler.clock = start + 1.0;
    EXPECT_EQ(send(repeated(heartbeat, 400)), Verdict::keepReading);
    EXPECT_EQ(framer.limiter().windowStarted, start + 1.0);
    EXPECT_EQ(handler.messages.size(), 800u);
}

TEST_F(LineFramerTest, ReadsTheClockAgainBeforeEachLine) {
    // Half a second passes while each message is handled, so every other line opens a window.
    handler.onMessage = [this](const InputMessage&) {
        // Lines are read at 0, 0.5, 1.0 and 1.5 s and so on, which puts two in each window. With
        // one clock reading for the whole chunk, the 401st line would close.
        handler.clock = handler.clock + 0.5;
        return true;
    };
    EXPECT_EQ(send(repeated(heartbeat, 1000)), Verdict::keepReading);
    EXPECT_EQ(handler.messages.size(), 1000u);
}

TEST_F(LineFramerTest, LineBudgetCountsLinesThatFailToDecode) {
    // Without authorisation the first malformed line would close at once and the line budget would
    // not be reached.
    handler.authorized = true;
    EXPECT_EQ(send(repeated(malformed, 2) + repeated(heartbeat, 398)), Verdict::keepReading);
    EXPECT_EQ(send(repeated(heartbeat, 1)), Verdict::close);
    EXPECT_EQ(handler.messages.size(), 398u);
}

TEST_F(LineFramerTest, LengthIsCheckedBeforeTheSpentLineBudget) {
    EXPECT_EQ(send(repeated(heartbeat, 400)), Verdict::keepReading);
    EXPECT_EQ(send("\n"), Verdict::close);
    // The empty line is refused for its length before it is counted, so the count stays at 400
    // instead of 401.
    EXPECT_EQ(framer.limiter().framesInWindow, 400);
}

TEST_F(LineFramerTest, WindowKeepsRunningWhileTheClockIsSetBack) {
    EXPECT_EQ(send(repeated(heartbeat, 200)), Verdict::keepReading);
    handler.clock = start + -3600.0;
    // These lines join the window that already holds 200 and fill it to 400, though the clock now
    // reads an hour earlier.
    EXPECT_EQ(send(repeated(heartbeat, 200)), Verdict::keepReading);
    EXPECT_EQ(framer.limiter().windowStarted, start);
    EXPECT_EQ(send(repeated(heartbeat, 1)), Verdict::close);
}

TEST_F(LineFramerTest, WindowSetBackEndsOnceTheClockPassesItsStartAgain) {
    EXPECT_EQ(send(repeated(heartbeat, 400)), Verdict::keepReading);
    handler.clock = start + -3600.0;
    EXPECT_EQ(send(""), Verdict::keepReading);
    handler.clock = start + 1.0;
    // One second after the original start, the earlier step back no longer matters and a new
    // window admits the line.
    EXPECT_EQ(send(repeated(heartbeat, 1)), Verdict::keepReading);
    EXPECT_EQ(framer.limiter().windowStarted, start + 1.0);
}

TEST_F(LineFramerTest, ClosesOnTheFirstMalformedLineBeforeAuthentication) {
    EXPECT_EQ(send(malformed + '\n' + heartbeat + '\n'), Verdict::close);
    EXPECT_TRUE(handler.messages.empty());
    // The line that closes an unauthorised session is not added to the malformed count.
    EXPECT_EQ(framer.limiter().malformedFrames, 0);
}

TEST_F(LineFramerTest, SkipsTwoMalformedLinesAfterAuthenticationAndClosesOnTheThird) {
    handler.authorized = true;
    EXPECT_EQ(send(malformed + '\n' + move + '\n' + "not json\n" + move + '\n'),
              Verdict::keepReading);
    EXPECT_EQ(handler.messages.size(), 2u);
    EXPECT_EQ(framer.limiter().malformedFrames, 2);
    handler.clock = start + 3600.0;  // malformed lines are counted over the whole session
    // The first move is delivered, the third malformed line closes, and the last move is not
    // reached: 2 + 1 gives 3 messages.
    EXPECT_EQ(send(move + '\n' + malformed + '\n' + move + '\n'), Verdict::close);
    EXPECT_EQ(handler.messages.size(), 3u);
}

TEST_F(LineFramerTest, AuthorisationGainedEarlierInTheChunkCoversLaterMalformedLines) {
    handler.onMessage = [this](const InputMessage& message) {
        // Authorisation is kept once gained, so the later heartbeat does not clear it. The framer
        // must ask again at the malformed line, not once per chunk.
        handler.authorized = handler.authorized || message.kind == Kind::pair;
        return true;
    };
    const std::string pair = R"({"kind":"pair","dx":0,"dy":0,"button":0,"code":"12345678"})";
    EXPECT_EQ(send(pair + '\n' + malformed + '\n' + heartbeat + '\n'), Verdict::keepReading);
    EXPECT_EQ(handler.messages.size(), 2u);
}

TEST_F(LineFramerTest, StopsWhenTheSessionFinishesWhileHandlingALine) {
    handler.onMessage = [](const InputMessage& message) { return message.kind != Kind::move; };
    EXPECT_EQ(send(heartbeat + '\n' + move + '\n' + heartbeat + '\n'), Verdict::stopped);
    // The move is recorded although it ends the session; the heartbeat after it is not handed
    // over.
    EXPECT_EQ(handler.messages.size(), 2u);
}

TEST_F(LineFramerTest, DoesNothingAfterStopping) {
    handler.onMessage = [](const InputMessage&) { return false; };
    EXPECT_EQ(send(heartbeat + '\n'), Verdict::stopped);
    const int clockReads = handler.clockReads;
    EXPECT_EQ(send(heartbeat + '\n'), Verdict::stopped);
    EXPECT_EQ(handler.messages.size(), 1u);
    // An unchanged read count shows that the stopped framer returns before consulting the clock.
    EXPECT_EQ(handler.clockReads, clockReads);
}

TEST_F(LineFramerTest, DoesNothingAfterClosing) {
    EXPECT_EQ(send("\n"), Verdict::close);
    const auto limiter = framer.limiter();
    EXPECT_EQ(send(heartbeat + '\n'), Verdict::close);
    EXPECT_TRUE(handler.messages.empty());
    // The close verdict repeats for later chunks, and their bytes are not even counted.
    EXPECT_EQ(framer.limiter(), limiter);
}

}  // namespace
}  // namespace nimbletrace
