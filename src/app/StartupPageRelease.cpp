// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/StartupPageRelease.hpp"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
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

std::uintptr_t hexNumber(std::string_view text) {
    std::uintptr_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number, 16);
    return number;
}

std::string wholeFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::string text;
    constexpr std::size_t chunk = 64 * 1024;
    for (std::size_t length = 0; file; length = text.size()) {
        text.resize(length + chunk);
        file.read(text.data() + length, chunk);
        text.resize(length + static_cast<std::size_t>(file.gcount()));
    }
    return text;
}

/// The process's mappings that hold a page of their own (a copy the loader relocated, a
/// debugger's or a uprobe's breakpoint, data written): unmapping one of those would lose it.
/// Read by hand: it runs again after each controller's handshake, and a stream per line cost
/// more than the rest of the release.
std::vector<AddressRange> mappingsWithPrivateCopies() {
    const std::string text = wholeFile("/proc/self/smaps");
    std::vector<AddressRange> copies;
    AddressRange mapping;
    constexpr std::string_view anonymous = "Anonymous:";
    for (std::string_view rest = text; !rest.empty();) {
        const auto end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const std::string_view first = line.substr(0, line.find(' '));
        if (const auto dash = first.find('-'); dash != std::string_view::npos) {
            mapping = {hexNumber(first.substr(0, dash)), hexNumber(first.substr(dash + 1))};
        } else if (line.starts_with(anonymous)) {
            const auto digits = line.find_first_not_of(' ', anonymous.size());
            if (digits != std::string_view::npos && line[digits] != '0') {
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
