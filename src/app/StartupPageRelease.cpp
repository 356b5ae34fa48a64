// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/StartupPageRelease.hpp"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace nimbletrace {
namespace {

struct AddressRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;

    bool overlaps(const AddressRange& other) const {
        return begin < other.end && other.begin < end;
    }
};

AddressRange rangeOf(const dl_phdr_info& info, const ElfW(Phdr) & header) {
    const std::uintptr_t begin = info.dlpi_addr + header.p_vaddr;
    return {begin, begin + header.p_memsz};
}

/// The pages wholly inside `range`: a page the range shares with a neighbouring segment
/// belongs to that segment's mapping.
AddressRange wholePages(const AddressRange& range) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return {(range.begin + page - 1) & ~(page - 1), range.end & ~(page - 1)};
}

bool hasTextRelocations(const dl_phdr_info& info) {
    for (ElfW(Half) index = 0; index < info.dlpi_phnum; ++index) {
        const auto& header = info.dlpi_phdr[index];
        if (header.p_type != PT_DYNAMIC) {
            continue;
        }
        const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + header.p_vaddr);
        for (; entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_TEXTREL ||
                (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0)) {
                return true;
            }
        }
    }
    return false;
}

AddressRange relocatedReadOnlyRange(const dl_phdr_info& info) {
    for (ElfW(Half) index = 0; index < info.dlpi_phnum; ++index) {
        if (info.dlpi_phdr[index].p_type == PT_GNU_RELRO) {
            return rangeOf(info, info.dlpi_phdr[index]);
        }
    }
    return {};
}

/// A segment every page of which is the file's own: mapped read-only, never written by the
/// loader, with no zero-filled tail.
bool isFileOnly(const ElfW(Phdr) & header) {
    return header.p_type == PT_LOAD && header.p_flags == PF_R && header.p_filesz == header.p_memsz;
}

// Runs under the loader's lock: no object is unloaded, or another mapped in its place,
// meanwhile.
int releaseObject(dl_phdr_info* info, std::size_t, void* total) {
    if (std::strncmp(info->dlpi_name, "linux-vdso", 10) == 0 || hasTextRelocations(*info)) {
        return 0;
    }
    const auto relocated = relocatedReadOnlyRange(*info);
    for (ElfW(Half) index = 0; index < info->dlpi_phnum; ++index) {
        const auto& header = info->dlpi_phdr[index];
        const auto pages = wholePages(rangeOf(*info, header));
        if (!isFileOnly(header) || pages.begin >= pages.end || pages.overlaps(relocated)) {
            continue;
        }
        if (::madvise(reinterpret_cast<void*>(pages.begin), pages.end - pages.begin,
                      MADV_DONTNEED) == 0) {
            *static_cast<std::size_t*>(total) += pages.end - pages.begin;
        }
    }
    return 0;
}

}  // namespace

std::size_t StartupPageRelease::release() {
    std::size_t total = 0;
    ::dl_iterate_phdr(releaseObject, &total);
    return total;
}

}  // namespace nimbletrace
