// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// A receiver session on a fake connection and a manual clock, driven by a script that the input
// spells: chunks of bytes (before and after an optional valid resume or pair), clock steps that
// fire the timers, wall-clock jumps, send completions, cancellations, transport failures, ends
// of stream and closes from the service. The service's callbacks accept one PIN and one token.
//
// Invariants: no crash; between chunks a live session buffers at most 2048 bytes; `paired` at
// most once, after its reply was handed to the transport and before any `input`; every `input`
// is a valid pointer message; `releaseHeldButton` only immediately before `ended`; `ended`
// exactly once and last (the session is closed at the end if it is still open).
//
// Input layout (FuzzedDataProvider): control values come from the end of the input, byte
// strings from its front; fuzz/seed_corpus.py writes seeds in this layout.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "FuzzInvariant.hpp"
#include "core/protocol/LineFramer.hpp"
#include "core/session/ReceiverSession.hpp"
#include "support/ControllerLines.hpp"
#include "support/FakeTransportConnection.hpp"
#include "support/ManualScheduler.hpp"

namespace nimbletrace {
namespace {

using fuzzing::require;
using testing::FakeTransportConnection;
using testing::ManualScheduler;

constexpr std::string_view knownPIN = "48201937";
constexpr std::string_view knownToken = "q5Zr0mJm2Yp3Fz9u1mJ3bq0l2lV5cW1u8tYvG6l0pXo=";

constexpr std::size_t largestChunk = ReceiverSession::maximumReceiveLength;
/// Room for the longest line and its delimiter.
constexpr std::size_t longestRepeatedPiece = LineFramer::maximumLineLength + 1;
constexpr std::size_t mostRepetitions = 4096;
constexpr std::uint32_t longestClockStepMilliseconds = 20'000;
constexpr std::int32_t largestWallClockJumpMilliseconds = 5'000;
constexpr double millisecond = 0.001;
/// Long enough for every timer a session can hold to fall due.
constexpr double settlingTime = 60.0;

/// How the session begins.
enum class Opening { none, validResume, validPair, failBeforeReady, kMaxValue = failBeforeReady };

enum class Step {
    deliverChunk,
    deliverRepeatedPiece,
    advanceClock,
    jumpWallClock,
    completeSends,
    deliverCancellation,
    endStream,
    failTransport,
    closeFromService,
    kMaxValue = closeFromService
};

/// Follows the events as they arrive and aborts at the first one out of order.
class EventOrderChecker {
  public:
    explicit EventOrderChecker(const FakeTransportConnection& connection)
        : connection_(connection) {}

    void operator()(const ReceiverSessionEvent& event) {
        require(endedCount_ == 0, "no event after ended");
        std::visit([this](const auto& value) { check(value); }, event.value);
    }

    int endedCount() const { return endedCount_; }

  private:
    void check(const ReceiverSessionEvent::Paired& paired) {
        require(!releasePending_, "releaseHeldButton is followed by ended");
        require(!hasPaired_, "paired at most once");
        require(paired.token == knownToken, "paired carries the accepted token");
        const std::string sent = connection_.sentText();
        const bool replied =
            sent.ends_with("ok\n") ||
            sent.ends_with(std::string("paired:") + std::string(knownToken) + "\n");
        require(replied, "the reply is handed over before paired");
        hasPaired_ = true;
    }

    void check(const ReceiverSessionEvent::Input& input) {
        require(!releasePending_, "releaseHeldButton is followed by ended");
        require(hasPaired_, "no input before paired");
        require(input.message.isValidInput(), "only valid input is emitted");
        require(input.message.kind != InputMessage::Kind::heartbeat, "heartbeats are not input");
    }

    void check(const ReceiverSessionEvent::ReleaseHeldButton& release) {
        require(!releasePending_, "one release per session");
        require(release.message.kind == InputMessage::Kind::mouseUp, "a release is a mouseUp");
        require(release.message.isValidInput(), "a release names a button that was pressed");
        releasePending_ = true;
    }

    void check(const ReceiverSessionEvent::Ended& ended) {
        require(ended.wasAuthorized == hasPaired_, "ended tells whether the session paired");
        require(!(ended.failedPairingAttempt && ended.wasAuthorized),
                "an authorised session reports no failed attempt");
        releasePending_ = false;
        ++endedCount_;
    }

    const FakeTransportConnection& connection_;
    bool hasPaired_ = false;
    bool releasePending_ = false;
    int endedCount_ = 0;
};

std::string resumeLine() {
    return testing::resumeLine(std::string(knownToken));
}

std::string pairLine() {
    return testing::pairLine(std::string(knownPIN), "6F1C1E0A-6B1D-4C43-9F3F-3D2E5A7B8C9D",
                             "Fuzz Phone");
}

/// The session under test with its ports, as the service would hold it.
class SessionHarness {
  public:
    explicit SessionHarness(bool countPreAuthorizationTransportFailures)
        : connection_(std::make_shared<FakeTransportConnection>()), events_(*connection_) {
        session_ = ReceiverSession::create(connection_, scheduler_, callbacks(),
                                           countPreAuthorizationTransportFailures);
        session_->start();
    }

    void open(Opening opening) {
        switch (opening) {
            case Opening::none:
                connection_->becomeReady();
                break;
            case Opening::validResume:
                connection_->becomeReady();
                connection_->deliver(resumeLine());
                break;
            case Opening::validPair:
                connection_->becomeReady();
                connection_->deliver(pairLine());
                break;
            case Opening::failBeforeReady:
                connection_->fail();
                break;
        }
        checkBuffer();
    }

    void run(Step step, FuzzedDataProvider& input) {
        switch (step) {
            case Step::deliverChunk: {
                const auto length = input.ConsumeIntegralInRange<std::size_t>(0, largestChunk);
                connection_->deliver(input.ConsumeBytesAsString(length));
                break;
            }
            case Step::deliverRepeatedPiece:
                connection_->deliver(repeatedPiece(input));
                break;
            case Step::advanceClock:
                scheduler_.advance(millisecond * input.ConsumeIntegralInRange<std::uint32_t>(
                                                     0, longestClockStepMilliseconds));
                break;
            case Step::jumpWallClock:
                scheduler_.setWallClock(scheduler_.now() +
                                        millisecond * input.ConsumeIntegralInRange<std::int32_t>(
                                                          -largestWallClockJumpMilliseconds,
                                                          largestWallClockJumpMilliseconds));
                break;
            case Step::completeSends:
                connection_->completeSends();
                break;
            case Step::deliverCancellation:
                connection_->deliverCancellation();
                break;
            case Step::endStream:
                connection_->deliverEndOfStream();
                break;
            case Step::failTransport:
                connection_->fail();
                break;
            case Step::closeFromService:
                if (session_) {
                    session_->close();
                }
                break;
        }
        scheduler_.runPosted();
        checkBuffer();
    }

    /// Closes a session still open, lets every late callback and timer arrive, then drops the
    /// session while the connection may still call back.
    void finish() {
        if (session_) {
            session_->close();
        }
        connection_->deliverCancellation();
        connection_->completeSends();
        scheduler_.advance(settlingTime);
        require(events_.endedCount() == 1, "ended exactly once");
        session_.reset();
        connection_->fail();
        connection_->deliver("{}\n");
        scheduler_.advance(settlingTime);
        require(events_.endedCount() == 1, "nothing after the session is gone");
    }

  private:
    ReceiverSession::Callbacks callbacks() {
        return {
            [](const std::string& token, const auto&, const auto&) { return token == knownToken; },
            [](const std::string& code, const auto&, const auto&) -> std::optional<std::string> {
                if (code == knownPIN) {
                    return std::string(knownToken);
                }
                return std::nullopt;
            },
            [this](const ReceiverSessionEvent& event) {
                events_(event);
                // The service forgets a session when it ends.
                if (std::holds_alternative<ReceiverSessionEvent::Ended>(event.value)) {
                    session_.reset();
                }
            }};
    }

    /// A short piece written over and over: long lines and byte budgets from short inputs.
    static std::string repeatedPiece(FuzzedDataProvider& input) {
        const auto pieceLength = input.ConsumeIntegralInRange<std::size_t>(1, longestRepeatedPiece);
        const auto repetitions = input.ConsumeIntegralInRange<std::size_t>(1, mostRepetitions);
        const std::string piece = input.ConsumeBytesAsString(pieceLength);
        std::string chunk;
        for (std::size_t i = 0; i < repetitions && chunk.size() + piece.size() <= largestChunk;
             ++i) {
            chunk += piece;
        }
        return chunk;
    }

    void checkBuffer() const {
        if (session_ && !session_->hasFinished()) {
            require(session_->bufferedByteCount() <= LineFramer::maximumUnterminatedLength,
                    "a live session buffers at most 2048 bytes between chunks");
        }
    }

    ManualScheduler scheduler_;
    std::shared_ptr<FakeTransportConnection> connection_;
    EventOrderChecker events_;
    std::shared_ptr<ReceiverSession> session_;
};

}  // namespace
}  // namespace nimbletrace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbletrace;
    FuzzedDataProvider input(data, size);
    SessionHarness harness(input.ConsumeBool());
    harness.open(input.ConsumeEnum<Opening>());
    while (input.remaining_bytes() > 0) {
        harness.run(input.ConsumeEnum<Step>(), input);
    }
    harness.finish();
    return 0;
}
