// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// bench_tls_libraries: server CPU per TLS handshake of each candidate TLS library, all set up
// alike (TLS 1.2 only, TLS_DHE_PSK_WITH_AES_128_GCM_SHA256, RFC 7919 ffdhe2048, no tickets,
// no session cache, no renegotiation, the key chosen by identity), on this machine, and its CPU
// per received record of a move's size. The candidates use their libraries' own blocking I/O;
// the last row is the receiver's own code (wolfSSL under its TlsEndpoint and read-ahead).
//
// Each handshake runs over a fresh connected socket pair: the server on a thread of its own,
// whose CPU time (CLOCK_THREAD_CPUTIME_ID) from the start of its session to the end of its
// handshake is the first figure; then the client (on the main thread) writes 100 records of 60
// bytes, and the server's CPU time reading them, per record, is the second (the records may
// arrive several to a read, so this is decryption and record handling more than system calls).
// Prints medians and p90 over the handshakes after a warm-up. Exits 1 when any handshake fails, so
// a short run in the tests catches a broken setup; a missed goal only prints MISSED. Usage:
// bench_tls_libraries [handshakes]  (default 200)

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "BotanCandidate.hpp"
#include "MbedTlsCandidate.hpp"
#include "ReceiverCandidate.hpp"
#include "WolfSslCandidate.hpp"
#include "core/protocol/NativeTLSConfiguration.hpp"

namespace {

using nimbletrace::bench::PskCredential;
using nimbletrace::bench::TlsCandidate;

constexpr int defaultHandshakes = 200;
constexpr int warmUpHandshakes = 5;
constexpr double goalMs = 3.0;
constexpr nimbletrace::bench::Exchange moves{100, 60};

struct Sample {
    double handshakeMs;
    double perRecordUs;
};

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

/// The server's figures of each handshake after the warm-up; nothing once one failed.
std::optional<std::vector<Sample>> measure(TlsCandidate& candidate, int handshakes) {
    std::vector<Sample> samples;
    for (int i = 0; i < warmUpHandshakes + handshakes; ++i) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            return std::nullopt;
        }
        bool served = false;
        Sample sample{};
        std::thread server([&] {
            using nimbletrace::bench::threadCpuMs;
            const double before = threadCpuMs();
            double handshakeDone = before;
            served = candidate.serve(pair[0], moves, handshakeDone);
            sample = {handshakeDone - before,
                      (threadCpuMs() - handshakeDone) * 1e3 / moves.records};
            shutdown(pair[0], SHUT_RDWR);  // a failed server must not leave the client waiting
        });
        const bool connected = candidate.connect(pair[1], moves);
        shutdown(pair[1], SHUT_RDWR);
        server.join();
        close(pair[0]);
        close(pair[1]);
        if (!served || !connected) {
            return std::nullopt;
        }
        if (i >= warmUpHandshakes) {
            samples.push_back(sample);
        }
    }
    return samples;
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
        candidates.push_back(std::make_unique<nimbletrace::bench::ReceiverCandidate>(credential));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_tls_libraries: %s\n", error.what());
        return 1;
    }
    std::printf(
        "server CPU per handshake (goal < %.1f ms) and per %zu-byte record received, "
        "%d handshakes each\n",
        goalMs, moves.recordBytes, handshakes);
    std::printf("  %-18s %22s %24s\n", "library", "handshake median/p90 ms",
                "record median/p90 us");
    bool allSucceeded = true;
    for (const auto& candidate : candidates) {
        const auto samples = measure(*candidate, handshakes);
        if (!samples) {
            std::printf("  %-18s FAILED\n", candidate->name().c_str());
            allSucceeded = false;
            continue;
        }
        std::vector<double> handshakeMs;
        std::vector<double> recordUs;
        for (const auto& sample : *samples) {
            handshakeMs.push_back(sample.handshakeMs);
            recordUs.push_back(sample.perRecordUs);
        }
        const double median = percentile(handshakeMs, 0.5);
        std::printf("  %-18s %13.3f / %6.3f %6s %12.2f / %6.2f\n", candidate->name().c_str(),
                    median, percentile(handshakeMs, 0.9), median < goalMs ? "met" : "MISSED",
                    percentile(recordUs, 0.5), percentile(recordUs, 0.9));
    }
    return allSucceeded ? 0 : 1;
}
