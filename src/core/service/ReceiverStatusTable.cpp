// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/ReceiverStatusTable.hpp"

#include <algorithm>
#include <array>

namespace nimbletrace {
namespace {

using Kind = ReceiverStatus::Kind;
using Row = ReceiverStatusTable::Row;

constexpr std::array<Row, 4> rows{{
    {Kind::connected, "connected", "Connected"},
    {Kind::failed, "failed", "Receiver needs attention"},
    {Kind::stopped, "stopped", "Starting receiver"},
    {Kind::waiting, "waiting", "Ready for trusted devices"},
}};

}  // namespace

const Row& ReceiverStatusTable::row(Kind kind) {
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [kind](const Row& entry) { return entry.kind == kind; });
    return found != rows.end() ? *found : rows[2];
}

std::string_view ReceiverStatusTable::name(Kind kind) {
    return row(kind).name;
}

std::optional<Kind> ReceiverStatusTable::kindNamed(std::string_view name) {
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [name](const Row& entry) { return entry.name == name; });
    if (found == rows.end()) {
        return std::nullopt;
    }
    return found->kind;
}

std::string_view ReceiverStatusTable::headline(Kind kind) {
    return row(kind).headline;
}

std::string ReceiverStatusTable::eventLine(const ReceiverStatus& status) {
    auto line = "status " + std::string(name(status.kind));
    switch (status.kind) {
        case Kind::connected:
            return line + ' ' + status.deviceID.lowercaseText() + ' ' + status.name;
        case Kind::failed:
            return line + ' ' + status.message;
        case Kind::stopped:
        case Kind::waiting:
            break;
    }
    return line;
}

}  // namespace nimbletrace
