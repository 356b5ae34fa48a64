// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/secret_file/FileSecretItemAccess.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "adapters/secret_file/UniqueFileDescriptor.hpp"
#include "core/ApplicationIdentifier.hpp"
#include "core/crypto/SecretErasure.hpp"
#include "core/crypto/Sha256.hpp"

namespace nimbletrace {
namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;
constexpr mode_t permissionBits = 07777;
constexpr std::string_view itemFileSuffix = ".secret";
constexpr int temporaryNameAttempts = 64;
constexpr std::size_t readChunkSize = 4096;

std::string hexOf(const unsigned char* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

/// Each text preceded by its length as eight big-endian bytes, so that no two pairs of texts
/// encode alike however their characters run together.
std::string lengthPrefixed(std::string_view service, std::string_view account) {
    constexpr int lengthBytes = 8;
    constexpr int bitsPerByte = 8;
    std::string encoded;
    for (const std::string_view text : {service, account}) {
        const auto length = static_cast<std::uint64_t>(text.size());
        for (int byte = lengthBytes - 1; byte >= 0; --byte) {
            encoded += static_cast<char>((length >> (byte * bitsPerByte)) & 0xFF);
        }
        encoded += text;
    }
    return encoded;
}

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

int openFlagsForFolder() {
    return O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
}

/// Opens the folder if it exists; never creates it or follows a link in its last component.
UniqueFileDescriptor openFolder(const std::filesystem::path& folder) {
    return UniqueFileDescriptor(::open(folder.c_str(), openFlagsForFolder()));
}

/// Creates the folder and any missing parents with 0700, as the XDG base directory rules ask,
/// and flushes each new entry so that a power loss cannot take the folder with its items.
bool createFolderChain(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& component : folder) {
        const std::filesystem::path parent = partial;
        partial /= component;
        if (::mkdir(partial.c_str(), folderMode) == 0) {
            const UniqueFileDescriptor parentFd(
                ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!parentFd.isOpen() || ::fsync(parentFd.get()) != 0) {
                return false;
            }
        } else if (errno != EEXIST) {
            return false;
        }
    }
    return true;
}

/// Narrows the folder to its owner, whatever the umask was or an earlier version left.
bool keepFolderPrivate(int folderFd) {
    struct stat status {};
    if (::fstat(folderFd, &status) != 0) {
        return false;
    }
    return (status.st_mode & permissionBits) == folderMode || ::fchmod(folderFd, folderMode) == 0;
}

/// The folder, created if needed, kept private.
UniqueFileDescriptor openFolderForChanges(const std::filesystem::path& folder) {
    UniqueFileDescriptor fd = openFolder(folder);
    if (!fd.isOpen() && errno == ENOENT) {
        if (!createFolderChain(folder)) {
            return {};
        }
        fd = openFolder(folder);
    }
    if (!fd.isOpen() || !keepFolderPrivate(fd.get())) {
        return {};
    }
    return fd;
}

bool writeAll(int fd, const Bytes& data) {
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t result = ::write(fd, data.data() + written, data.size() - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(result);
    }
    return true;
}

// Read in one buffer of the file's size, and the bounce buffer wiped: no stray copy of the
// secret is left in memory given back, or on the stack.
std::optional<Bytes> readAll(int fd) {
    Bytes data;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        data.reserve(static_cast<std::size_t>(info.st_size));
    }
    std::uint8_t chunk[readChunkSize];
    std::optional<Bytes> result;
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            if (count == 0) {
                result = std::move(data);
            }
            break;
        }
        data.insert(data.end(), chunk, chunk + count);
    }
    eraseSecret(std::span(chunk));
    if (!result) {
        eraseSecret(data);
    }
    return result;
}

std::string temporaryName() {
    static std::atomic<unsigned long> counter{0};
    return std::string(FileSecretItemAccess::temporaryFilePrefix) + std::to_string(::getpid()) +
           "-" + std::to_string(counter.fetch_add(1));
}

/// A new 0600 file beside the items; its name goes into `name`.
UniqueFileDescriptor createTemporaryFile(int folderFd, std::string& name) {
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
        name = temporaryName();
        UniqueFileDescriptor fd(::openat(folderFd, name.c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                         fileMode));
        if (fd.isOpen()) {
            return fd;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

bool isStale(const struct stat& status) {
    const auto age = std::chrono::seconds(std::time(nullptr) - status.st_mtim.tv_sec);
    return age >= FileSecretItemAccess::staleTemporaryFileAge;
}

/// Removes temporary files that a crashed writer left behind. Young ones may belong to a
/// write in progress in another process and stay.
void removeStaleTemporaryFiles(int folderFd) {
    const int listingFd = ::dup(folderFd);
    if (listingFd < 0) {
        return;
    }
    DIR* listing = ::fdopendir(listingFd);
    if (listing == nullptr) {
        ::close(listingFd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        struct stat status {};
        if (name.starts_with(FileSecretItemAccess::temporaryFilePrefix) &&
            ::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            isStale(status)) {
            ::unlinkat(folderFd, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

/// Writes data to a temporary file, flushes it, renames it over the item and flushes the
/// folder, so that the item holds the old or the new content at every instant.
bool replaceAtomically(int folderFd, const std::string& itemName, const Bytes& data) {
    std::string temporary;
    UniqueFileDescriptor fd = createTemporaryFile(folderFd, temporary);
    if (!fd.isOpen()) {
        return false;
    }
    const bool written = ::fchmod(fd.get(), fileMode) == 0 && writeAll(fd.get(), data) &&
                         ::fsync(fd.get()) == 0 && fd.close();
    if (!written || ::renameat(folderFd, temporary.c_str(), folderFd, itemName.c_str()) != 0) {
        const int failure = errno;  // the cause, not the clean-up's outcome
        ::unlinkat(folderFd, temporary.c_str(), 0);
        errno = failure;
        return false;
    }
    removeStaleTemporaryFiles(folderFd);
    return ::fsync(folderFd) == 0;
}

bool isRegularFile(int folderFd, const std::string& name) {
    struct stat status {};
    return ::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode);
}

}  // namespace

FileSecretItemAccess::FileSecretItemAccess(std::filesystem::path folder)
    : folder_(std::move(folder)) {}

std::optional<std::filesystem::path> FileSecretItemAccess::defaultFolder() {
    return defaultFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::optional<std::filesystem::path> FileSecretItemAccess::defaultFolder(const char* xdgDataHome,
                                                                         const char* home) {
    std::filesystem::path dataHome;
    if (isAbsolute(xdgDataHome)) {
        dataHome = xdgDataHome;
    } else if (isAbsolute(home)) {
        dataHome = std::filesystem::path(home) / ".local" / "share";
    } else {
        return std::nullopt;
    }
    return dataHome / std::string(applicationIdentifier);
}

std::string FileSecretItemAccess::itemFileName(std::string_view service, std::string_view account) {
    // A digest keeps every name short enough for the file system whatever the texts' length,
    // and holds no character that could leave the folder.
    const std::string encoded = lengthPrefixed(service, account);
    const Sha256Digest digest = sha256(encoded);
    return hexOf(digest.data(), digest.size()) + std::string(itemFileSuffix);
}

SecretItemRead FileSecretItemAccess::readData(const std::string& service,
                                              const std::string& account) {
    // Only a missing folder or file means no item; any other failure (permissions, I/O, a link
    // or a FIFO under the item's name) leaves the item's content unknown.
    const UniqueFileDescriptor folderFd = openFolder(folder_);
    if (!folderFd.isOpen()) {
        return errno == ENOENT ? SecretItemRead::absent() : SecretItemRead::unreadable();
    }
    // Non-blocking so that a FIFO planted under the item's name cannot stall the read.
    const UniqueFileDescriptor fd(::openat(folderFd.get(), itemFileName(service, account).c_str(),
                                           O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isOpen()) {
        return errno == ENOENT ? SecretItemRead::absent() : SecretItemRead::unreadable();
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return SecretItemRead::unreadable();
    }
    std::optional<Bytes> data = readAll(fd.get());
    return data ? SecretItemRead::found(std::move(*data)) : SecretItemRead::unreadable();
}

bool FileSecretItemAccess::writeData(const Bytes& data, const std::string& service,
                                     const std::string& account) {
    const UniqueFileDescriptor folderFd = openFolderForChanges(folder_);
    const bool written = folderFd.isOpen() &&
                         replaceAtomically(folderFd.get(), itemFileName(service, account), data);
    noteOutcome(written);
    return written;
}

void FileSecretItemAccess::updateData(const Bytes& data, const std::string& service,
                                      const std::string& account) {
    const UniqueFileDescriptor folderFd = openFolder(folder_);
    const std::string name = itemFileName(service, account);
    if (folderFd.isOpen() && isRegularFile(folderFd.get(), name) &&
        keepFolderPrivate(folderFd.get())) {
        replaceAtomically(folderFd.get(), name, data);
    }
}

bool FileSecretItemAccess::deleteItem(const std::string& service, const std::string& account) {
    const UniqueFileDescriptor folderFd = openFolder(folder_);
    if (!folderFd.isOpen()) {
        return errno == ENOENT;
    }
    const std::string name = itemFileName(service, account);
    if (::unlinkat(folderFd.get(), name.c_str(), 0) != 0) {
        return noteOutcome(errno == ENOENT);
    }
    return noteOutcome(::fsync(folderFd.get()) == 0);
}

bool FileSecretItemAccess::noteOutcome(bool succeeded) {
    lastFailure_ = succeeded ? std::string() : std::string(std::strerror(errno));
    return succeeded;
}

}  // namespace nimbletrace
