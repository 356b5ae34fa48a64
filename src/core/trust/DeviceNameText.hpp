// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbletrace {

/// Unicode handling of device names: cleaning what a controller reports, and the order in
/// which names are listed.
struct DeviceNameText {
    static constexpr std::size_t maximumDeviceNameLength = 64;  // user-perceived characters
    static constexpr std::string_view defaultDeviceName = "iPhone or iPad";

    /// Drops control and format characters, trims white space and line breaks at both ends
    /// and keeps at most the first 64 user-perceived characters; an empty result becomes the
    /// default name. Bytes that are not valid UTF-8 are read as U+FFFD, so the result is
    /// always valid UTF-8.
    static std::string sanitized(const std::optional<std::string>& name);

    /// The Unicode scalars of the name's canonically composed form; comparing two of these
    /// orders names by scalar value, independent of locale.
    static std::u32string composedScalars(std::string_view name);
};

}  // namespace nimbletrace
