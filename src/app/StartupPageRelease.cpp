// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/StartupPageRelease.hpp"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace nimbletrace {
namespace {

struct AddressRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;

    bool overlaps(const AddressRange& other) const {
        return begin < other.end && other.begin < end;
    }
};

/// The process's mappings that hold a page of their own (a copy the loader relocated, a
/// debugger's or a uprobe's breakpoint, data written): unmapping one of those would lose it.
std::vector<AddressRange> mappingsWithPrivateCopies() {
    std::vector<AddressRange> copies;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    AddressRange mapping;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (const auto dash = first.find('-'); dash != std::string::npos && first.back() != ':') {
            mapping = {std::stoull(first.substr(0, dash), nullptr, 16),
                       std::stoull(first.substr(dash + 1), nullptr, 16)};
        } else if (first == "Anonymous:") {
            unsigned long kilobytes = 0;
            fields >> kilobytes;
            if (kilobytes > 0) {
                copies.push_back(mapping);
            }
        }
    }
    return copies;
}

/// The pages wholly inside a segment: a page it shares with a neighbouring segment belongs to
/// that segment's mapping.
AddressRange wholePages(const dl_phdr_info& info, const ElfW(Phdr) & header) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = info.dlpi_addr + header.p_vaddr;
    return {(begin + page - 1) & ~(page - 1), (begin + header.p_memsz) & ~(page - 1)};
}

// Runs under the loader's lock: no object is unloaded, or another mapped in its place,
// meanwhile.
int releaseObject(dl_phdr_info* info, std::size_t, void* context) {
    auto& [copies, total] =
        *static_cast<std::pair<const std::vector<AddressRange>&, std::size_t>*>(context);
    if (std::string_view(info->dlpi_name).starts_with("linux-vdso")) {
        return 0;  // the kernel's, not a file's
    }
    for (ElfW(Half) index = 0; index < info->dlpi_phnum; ++index) {
        const auto& header = info->dlpi_phdr[index];
        const auto pages = wholePages(*info, header);
        const bool fromFileAlone = header.p_type == PT_LOAD && (header.p_flags & PF_W) == 0 &&
                                   header.p_filesz == header.p_memsz && pages.begin < pages.end;
        if (!fromFileAlone || std::any_of(copies.begin(), copies.end(),
                                          [&](const auto& copy) { return copy.overlaps(pages); })) {
            continue;
        }
        if (::madvise(reinterpret_cast<void*>(pages.begin), pages.end - pages.begin,
                      MADV_DONTNEED) == 0) {
            total += pages.end - pages.begin;
        }
    }
    return 0;
}

}  // namespace

std::size_t StartupPageRelease::release() {
    const auto copies = mappingsWithPrivateCopies();
    std::pair<const std::vector<AddressRange>&, std::size_t> context{copies, 0};
    ::dl_iterate_phdr(releaseObject, &context);
    return context.second;
}

}  // namespace nimbletrace
