// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// bench_tls_libraries: server CPU per TLS handshake of each candidate TLS library, all set up
// alike (TLS 1.2 only, TLS_DHE_PSK_WITH_AES_128_GCM_SHA256, RFC 7919 ffdhe2048, no tickets,
// no session cache, no renegotiation, the key chosen by identity), on this machine.
//
// Each handshake runs over a fresh connected socket pair: the server on a thread of its own,
// whose CPU time (CLOCK_THREAD_CPUTIME_ID) from the start of its session to the end of the
// exchange is the figure; the client on the main thread. Prints the median and p90 over the
// handshakes after a warm-up. Exits 1 when any handshake fails, so a short run in the tests
// catches a broken setup; a missed goal only prints MISSED.
// Usage: bench_tls_libraries [handshakes]  (default 200)

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "BotanCandidate.hpp"
#include "MbedTlsCandidate.hpp"
#include "WolfSslCandidate.hpp"
#include "core/protocol/NativeTLSConfiguration.hpp"

namespace {

using nimbletrace::bench::PskCredential;
using nimbletrace::bench::TlsCandidate;

constexpr int defaultHandshakes = 200;
constexpr int warmUpHandshakes = 5;
constexpr double goalMs = 3.0;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

/// Server CPU milliseconds of each handshake after the warm-up; nothing once one failed.
std::optional<std::vector<double>> measure(TlsCandidate& candidate, int handshakes) {
    std::vector<double> serverMs;
    for (int i = 0; i < warmUpHandshakes + handshakes; ++i) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            return std::nullopt;
        }
        bool served = false;
        double ms = 0.0;
        std::thread server([&] {
            const double before = threadCpuMs();
            served = candidate.serve(pair[0]);
            ms = threadCpuMs() - before;
            shutdown(pair[0], SHUT_RDWR);  // a failed server must not leave the client waiting
        });
        const bool connected = candidate.connect(pair[1]);
        shutdown(pair[1], SHUT_RDWR);
        server.join();
        close(pair[0]);
        close(pair[1]);
        if (!served || !connected) {
            return std::nullopt;
        }
        if (i >= warmUpHandshakes) {
            serverMs.push_back(ms);
        }
    }
    return serverMs;
}

}  // namespace

int main(int argc, char** argv) {
    const int handshakes = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultHandshakes;
    using nimbletrace::NativeTLSConfiguration;
    const auto token = NativeTLSConfiguration::Credential::trustedToken(
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    const PskCredential credential{NativeTLSConfiguration::identity(token),
                                   NativeTLSConfiguration::keyData(token)};

    std::vector<std::unique_ptr<TlsCandidate>> candidates;
    try {
        candidates.push_back(std::make_unique<nimbletrace::bench::MbedTlsCandidate>(credential));
        candidates.push_back(std::make_unique<nimbletrace::bench::WolfSslCandidate>(credential));
        candidates.push_back(std::make_unique<nimbletrace::bench::BotanCandidate>(credential));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_tls_libraries: %s\n", error.what());
        return 1;
    }
    std::printf("server CPU per handshake, %d handshakes each (goal < %.1f ms)\n", handshakes,
                goalMs);
    std::printf("  %-24s %10s %10s\n", "library", "median ms", "p90 ms");
    bool allSucceeded = true;
    for (const auto& candidate : candidates) {
        const auto serverMs = measure(*candidate, handshakes);
        if (!serverMs) {
            std::printf("  %-24s FAILED\n", candidate->name().c_str());
            allSucceeded = false;
            continue;
        }
        const double median = percentile(*serverMs, 0.5);
        std::printf("  %-24s %10.3f %10.3f  %s\n", candidate->name().c_str(), median,
                    percentile(*serverMs, 0.9), median < goalMs ? "met" : "MISSED");
    }
    return allSucceeded ? 0 : 1;
}
