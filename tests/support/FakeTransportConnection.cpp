// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "support/FakeTransportConnection.hpp"

namespace nimbletrace::testing {

// Stands in for a network connection by parking callbacks instead of doing any I/O. A receive or
// send stores its completion in a member, and the test later fires it through the deliver and
// completeSends calls, while sent bytes are recorded in order. One receive is held at a time, so a
// second one before a delivery replaces the first.
void FakeTransportConnection::receive(std::size_t maximum,
                                      std::function<void(Received)> completion) {
    lastMaximumReceiveLength = maximum;
    pendingReceive_ = std::move(completion);
}

void FakeTransportConnection::send(Bytes content, std::function<void()> completion) {
    sent_.push_back(std::move(content));
    if (completion) {
        pendingSendCompletions_.push_back(std::move(completion));
    }
}

void FakeTransportConnection::cancel() {
    ++cancelCount;
}

void FakeTransportConnection::deliverCancellation() {
    if (cancelCount > 0 && !cancellationReported_) {
        cancellationReported_ = true;
        report({State::cancelled, {}, {}});
    }
}

bool FakeTransportConnection::deliver(const std::string& bytes) {
    if (!pendingReceive_) {
        return false;
    }
    // Empty the member before calling out: the completion may call receive() again, and clearing
    // afterwards would discard that new request. A moved-from std::function has an unspecified
    // state, hence the explicit nullptr.
    auto completion = std::move(pendingReceive_);
    pendingReceive_ = nullptr;
    completion(Received{Bytes(bytes.begin(), bytes.end()), false, std::nullopt});
    return true;
}

bool FakeTransportConnection::deliverEndOfStream() {
    if (!pendingReceive_) {
        return false;
    }
    auto completion = std::move(pendingReceive_);
    pendingReceive_ = nullptr;
    completion(Received{std::nullopt, true, std::nullopt});
    return true;
}

void FakeTransportConnection::completeSends() {
    // A completion that sends again adds to the emptied member, so its own completion waits for
    // the next call.
    auto completions = std::move(pendingSendCompletions_);
    pendingSendCompletions_.clear();
    for (auto& completion : completions) {
        completion();
    }
}

std::string FakeTransportConnection::sentText() const {
    std::string text;
    for (const auto& bytes : sent_) {
        text.append(bytes.begin(), bytes.end());
    }
    return text;
}

}  // namespace nimbletrace::testing
