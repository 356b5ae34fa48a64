// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/StartupPageRelease.hpp"

#include <gtest/gtest.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace nimbletrace {
namespace {

// Reads whole segments, across the guard zones AddressSanitizer puts between globals.
__attribute__((no_sanitize_address, noinline)) std::uint64_t checksum(const unsigned char* bytes,
                                                                      std::size_t size) {
    std::uint64_t sum = 1469598103934665603ULL;  // FNV-1a
    for (std::size_t offset = 0; offset < size; ++offset) {
        sum = (sum ^ bytes[offset]) * 1099511628211ULL;
    }
    return sum;
}

/// A checksum of each loaded segment that no longer changes, in the loader's order: the read-only
/// ones and the relocated data the loader then made read-only.
std::vector<std::uint64_t> segmentChecksums() {
    std::vector<std::uint64_t> sums;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            for (ElfW(Half) index = 0; index < info->dlpi_phnum; ++index) {
                const auto& header = info->dlpi_phdr[index];
                const bool readOnly = header.p_type == PT_LOAD && (header.p_flags & PF_R) != 0 &&
                                      (header.p_flags & PF_W) == 0;
                if (!readOnly && header.p_type != PT_GNU_RELRO) {
                    continue;
                }
                static_cast<std::vector<std::uint64_t>*>(out)->push_back(checksum(
                    reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr),
                    header.p_memsz));
            }
            return 0;
        },
        &sums);
    return sums;
}

long residentKilobytes() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Rss:", 0) == 0) {
            return std::stol(line.substr(4));
        }
    }
    return -1;
}

// Releasing a page the loader wrote (a relocated pointer) would bring back the file's bytes:
// every segment that no longer changes must read the same afterwards.
TEST(StartupPageRelease, UnmapsTheLoadersPagesAndChangesNoByte) {
    const auto before = segmentChecksums();
    const long residentBefore = residentKilobytes();

    const auto released = StartupPageRelease::release();

    const long residentAfter = residentKilobytes();
    EXPECT_GT(released, 0U);
    EXPECT_LT(residentAfter, residentBefore);
    EXPECT_EQ(segmentChecksums(), before);
}

// A page of its own in a read-only mapping, as a debugger's breakpoint makes one in the code:
// the release must keep it, not bring back the file's page.
alignas(1 << 16) const unsigned char readOnlyPage[1 << 16] = {1};

TEST(StartupPageRelease, KeepsAPageWrittenIntoAReadOnlyMapping) {
    auto* page = const_cast<unsigned char*>(readOnlyPage);
    const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    ASSERT_EQ(::mprotect(page, size, PROT_READ | PROT_WRITE), 0);
    *static_cast<volatile unsigned char*>(page) = 0x5a;
    ASSERT_EQ(::mprotect(page, size, PROT_READ), 0);

    StartupPageRelease::release();

    EXPECT_EQ(*static_cast<volatile const unsigned char*>(page), 0x5a);
}

}  // namespace
}  // namespace nimbletrace
