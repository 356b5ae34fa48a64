/*
 * Keeps the transport's list of live listeners current: makeListener adds a raw pointer and the
 * listener's destructor removes it, so the transport must outlive its listeners.
 */
#include "support/FakeTransport.hpp"

#include <algorithm>

namespace nimbletrace::testing {

FakeTransportListener::~FakeTransportListener() {
    std::erase(owner_.live, this);
}

Transport::Creation FakeTransport::makeListener(const TLSParameters& parameters,
                                                std::uint16_t port) {
    if (failNextCreation) {
        // Fails one call only; the next succeeds.
        failNextCreation = false;
        return {nullptr, "The port is already in use."};
    }
    auto listener =
        std::make_unique<FakeTransportListener>(*this, parameters, port != 0 ? port : nextPort++);
    live.push_back(listener.get());
    ++createdCount;
    return {std::move(listener), {}};
}

}  // namespace nimbletrace::testing
