// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>
#include <string_view>

namespace nimbletrace {

/// Replaces one small file of this user's in a private folder, whatever the umask: the folder
/// is made (or narrowed to) 0700, the file is written as a 0600 temporary beside it, flushed
/// and renamed over the old one, so a reader sees the old content or the new, never part.
/// Nothing is written through a symbolic link, neither the folder nor the file, nor into a
/// folder another user owns.
class PrivateFileReplacement {
  public:
    struct Result {
        bool written = false;
        std::string problem;  // why not, for people
    };

    /// `folder` must be absolute; missing parents are made 0700 as well.
    static Result replace(const std::string& folder, const std::string& name,
                          std::string_view content);
};

}  // namespace nimbletrace
