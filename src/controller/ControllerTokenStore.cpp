// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ControllerTokenStore.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace::controller {
namespace {

// Keeps one small text file per receiver and hands back the token, device ID and device name
// stored in it. A save checks the receiver ID, prepares a folder that belongs to this user, writes
// a temporary file beside the target and renames it into place. A lookup checks the ID before it
// becomes part of a path, then splits the file into lines. Failed saves return false and leave the
// cause in errno, so clean-up must not overwrite it. Nothing is cached: every lookup reads the
// disk again.
constexpr std::string_view folderName = controllerStateFolder;
constexpr std::size_t uuidLength = 36;
constexpr std::size_t longestToken = 4096;

// write() may take only part of the content, so the view shrinks by what was taken and the loop
// goes on until it is empty. On failure errno is still the one write() set.
bool writeAll(int file, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = write(file, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Keeps the first failure's errno across the clean-up calls.
bool failWith(int savedErrno) {
    errno = savedErrno;
    return false;
}

bool makePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    // An existing folder is no failure yet: the checks below decide whether it can be used.
    if (mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        return false;
    }
    // lstat describes a link itself rather than its target, so a link fails the directory test
    // below.
    struct stat status {};
    // A folder someone else planted, or a link to one, must not receive the token.
    if (lstat(folder.c_str(), &status) != 0) {
        return false;
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid()) {
        return failWith(EACCES);
    }
    // The mode given to mkdir does not apply to a folder that already existed, so wider
    // permissions are narrowed here.
    return (status.st_mode & 0777) == S_IRWXU || chmod(folder.c_str(), S_IRWXU) == 0;
}

}  // namespace

std::optional<ControllerTokenStore> ControllerTokenStore::standard() {
    // Only an absolute path counts: with XDG_STATE_HOME=state the search moves on to HOME.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
        return ControllerTokenStore(std::filesystem::path(state) / folderName);
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return ControllerTokenStore(std::filesystem::path(home) / ".local" / "state" / folderName);
    }
    return std::nullopt;
}

bool ControllerTokenStore::isReceiverID(std::string_view text) {
    if (text.size() != uuidLength) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // These four positions split the 36 characters into groups of 8, 4, 4, 4 and 12
        // hexadecimal digits.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

// Expects an ID that isReceiverID accepted, which leaves no slash or dot to lead out of the
// folder. Lowering the letters makes both spellings of one ID reach the same file.
std::filesystem::path ControllerTokenStore::fileFor(std::string_view receiverID) const {
    std::string name(receiverID);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return folder_ / (name + ".token");
}

std::optional<std::string> ControllerTokenStore::token(std::string_view receiverID) const {
    auto kept = pairing(receiverID);
    return kept ? std::optional<std::string>(std::move(kept->token)) : std::nullopt;
}

std::optional<ControllerTokenStore::Pairing> ControllerTokenStore::pairing(
    std::string_view receiverID) const {
    if (!isReceiverID(receiverID)) {
        return std::nullopt;
    }
    const int file = open(fileFor(receiverID).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) {
        return std::nullopt;
    }
    std::string content(longestToken, '\0');
    ssize_t count = 0;
    do {
        count = read(file, content.data(), content.size());
    } while (count < 0 && errno == EINTR);
    close(file);
    if (count <= 0) {
        return std::nullopt;
    }
    content.resize(static_cast<std::size_t>(count));
    std::string lines[3];
    std::size_t start = 0;
    // For "T\nD\nN\n" the lines start at 0, 2 and 4. For "T\n" the second start is 2, the
    // content's size, so the loop stops and the device fields stay empty.
    for (auto& line : lines) {
        if (start >= content.size()) {
            break;
        }
        // A last line without a line feed makes find return npos, which min turns into the end of
        // the content.
        const auto end = std::min(content.find('\n', start), content.size());
        line = content.substr(start, end - start);
        start = end + 1;
    }
    if (lines[0].empty()) {
        return std::nullopt;
    }
    return Pairing{lines[0], lines[1], lines[2]};
}

bool ControllerTokenStore::save(std::string_view receiverID, std::string_view token) const {
    return save(receiverID, Pairing{std::string(token), {}, {}});
}

bool ControllerTokenStore::save(std::string_view receiverID, const Pairing& pairing) const {
    if (!isReceiverID(receiverID)) {
        // No system call has failed here, so errno has to be set by hand to keep the promise made
        // to callers.
        return failWith(EINVAL);
    }
    // One field a line: a name cannot add a line of its own.
    auto name = pairing.deviceName;
    std::replace(name.begin(), name.end(), '\n', ' ');
    return makePrivateFolder(folder_) &&
           writeFile(fileFor(receiverID),
                     pairing.token + '\n' + pairing.deviceID + '\n' + name + '\n');
}

bool ControllerTokenStore::writeTokenFile(const std::filesystem::path& path,
                                          std::string_view token) {
    return writeFile(path, std::string(token) + '\n');
}

bool ControllerTokenStore::writeFile(const std::filesystem::path& path, std::string content) {
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The temporary file shares the target's folder because rename cannot move a file between file
    // systems. mkostemp overwrites the X's in this string, which then holds the real name.
    std::string temporary = (folder / ".token-XXXXXX").string();
    const int file = mkostemp(temporary.data(), O_CLOEXEC);  // created 0600
    if (file < 0) {
        return false;
    }
    // The content must reach the disk before the rename, or a crash could leave the final name on
    // a file without its data.
    if (!writeAll(file, content) || fsync(file) != 0) {
        const int saved = errno;
        close(file);
        unlink(temporary.c_str());
        return failWith(saved);
    }
    if (close(file) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        unlink(temporary.c_str());
        return failWith(saved);
    }
    // The rename is durable only once the folder's entry is on disk too.
    if (const int entry = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); entry >= 0) {
        fsync(entry);
        close(entry);
    }
    return true;
}

}  // namespace nimbletrace::controller
