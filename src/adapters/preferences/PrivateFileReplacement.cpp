// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/preferences/PrivateFileReplacement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>

namespace nimbletrace {
namespace {

// The exact mode wanted for the last folder; openPrivateFolder() compares all of 07777, so a stray
// sticky or setgid bit is cleared as well.
constexpr mode_t folderMode = 0700;
// Passed to openat() and then set once more with fchmod(), since the umask can take bits away at
// creation.
constexpr mode_t fileMode = 0600;

std::string describe(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Owns one file descriptor, with -1 meaning none. It can be moved into a new object but not copied
// or assigned, so a descriptor has one owner that closes it.
class Descriptor {
  public:
    explicit Descriptor(int value) : value_(value) {}
    ~Descriptor() {
        if (value_ >= 0) {
            ::close(value_);
        }
    }
    Descriptor(Descriptor&& other) noexcept : value_(other.release()) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return value_; }
    bool isOpen() const { return value_ >= 0; }
    // Gives the descriptor up and leaves -1 behind, so the destructor closes nothing. replace()
    // uses it to close the file itself and see the result.
    int release() {
        const int value = value_;
        value_ = -1;
        return value;
    }

  private:
    int value_;
};

// Each missing folder on the way is made private: the umask would otherwise decide.
bool makeFolders(const std::string& folder, std::string& problem) {
    // Walks the path from the top: "/a/b/c" makes "/a", "/a/b" and then "/a/b/c". The search
    // starts at 1 to skip the root's slash, and on the last round npos makes substr() take the
    // whole path.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const auto part = folder.substr(0, slash);
        // A part that exists already is accepted as it is, its mode untouched. Only the last
        // folder is checked and narrowed, by openPrivateFolder().
        if (::mkdir(part.c_str(), folderMode) != 0 && errno != EEXIST) {
            problem = describe("cannot make " + part, errno);
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

Descriptor openPrivateFolder(const std::string& folder, std::string& problem) {
    if (!makeFolders(folder, problem)) {
        return Descriptor(-1);
    }
    // From here on the folder is held by descriptor, so the owner check, the chmod and the later
    // file calls all act on the same folder even if its path is changed meanwhile.
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!directory.isOpen()) {
        problem = errno == ELOOP || errno == ENOTDIR
                      ? folder + " is not a folder of its own (a symbolic link or a file)"
                      : describe("cannot open " + folder, errno);
        return Descriptor(-1);
    }
    struct stat info {};
    if (::fstat(directory.get(), &info) != 0 || info.st_uid != ::geteuid()) {
        problem = folder + " belongs to another user";
        return Descriptor(-1);
    }
    // A folder an earlier version made under a loose umask is narrowed.
    if ((info.st_mode & 07777) != folderMode && ::fchmod(directory.get(), folderMode) != 0) {
        problem = describe("cannot make " + folder + " private", errno);
        return Descriptor(-1);
    }
    return directory;
}

// Twelve random hex digits, 48 bits, make a clash unlikely; should one happen, O_EXCL makes the
// open in replace() fail instead of reusing that file.
std::string temporaryName(const std::string& name) {
    static std::random_device device;
    static constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string suffix;
    for (int i = 0; i < 12; ++i) {
        suffix += digits[device() % digits.size()];
    }
    return '.' + name + ".tmp-" + suffix;
}

// write() may take only part of the content, so the loop drops what was taken and goes on. An
// interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
// spinning. Empty content succeeds at once.
bool writeAll(int descriptor, std::string_view content) {
    while (!content.empty()) {
        const auto written = ::write(descriptor, content.data(), content.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A name that does not exist yet answers false, so a first write goes ahead.
bool isSymbolicLink(int directory, const std::string& name) {
    struct stat info {};
    return ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(info.st_mode);
}

}  // namespace

PrivateFileReplacement::Result PrivateFileReplacement::replace(const std::string& folder,
                                                               const std::string& name,
                                                               std::string_view content) {
    Result result;
    if (folder.empty() || folder.front() != '/') {
        result.problem = "the folder " + folder + " is not an absolute path";
        return result;
    }
    const Descriptor directory = openPrivateFolder(folder, result.problem);
    if (!directory.isOpen()) {
        return result;
    }
    // The rename would replace the link and leave its target alone; a link put there on
    // purpose (a dotfile manager's) is left for the user to resolve instead.
    if (isSymbolicLink(directory.get(), name)) {
        result.problem = folder + '/' + name + " is a symbolic link; it is not written through";
        return result;
    }
    const auto temporary = temporaryName(name);
    Descriptor file(::openat(directory.get(), temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode));
    if (!file.isOpen()) {
        result.problem = describe("cannot write in " + folder, errno);
        return result;
    }
    // The order matters: the mode is set before any content goes in, and the data is flushed
    // before the rename, so the final name does not point at content still unwritten after a
    // crash. close() is checked too, as some file systems report write errors only there.
    const bool complete = ::fchmod(file.get(), fileMode) == 0 && writeAll(file.get(), content) &&
                          ::fsync(file.get()) == 0 && ::close(file.release()) == 0;
    // Until the rename succeeds the old file is untouched, so a failure only needs the temporary
    // removed.
    if (!complete ||
        ::renameat(directory.get(), temporary.c_str(), directory.get(), name.c_str()) != 0) {
        result.problem = describe("cannot write " + folder + '/' + name, errno);
        ::unlinkat(directory.get(), temporary.c_str(), 0);
        return result;
    }
    // The rename itself reaches the disk with the folder's entry.
    ::fsync(directory.get());
    result.written = true;
    return result;
}

}  // namespace nimbletrace
