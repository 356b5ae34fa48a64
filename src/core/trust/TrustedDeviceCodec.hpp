// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/trust/RevokedDeviceTokenRecord.hpp"
#include "core/trust/TrustedDeviceRecord.hpp"
#include "ports/Bytes.hpp"

namespace nimbletrace {

/// The JSON forms of the trusted device store's items. Decoding is all or nothing: one entry
/// with a missing key or a wrong type makes the whole item unreadable, except where the records
/// and the revoked list are salvaged entry by entry. Nothing here throws.
struct TrustedDeviceCodec {
    /// An item read entry by entry: the entries that decode, and what kept the rest (or the
    /// whole item) from decoding; no problem when the item decoded whole.
    template <typename Entry>
    struct Salvage {
        std::vector<Entry> entries;
        std::string problem;

        bool isWhole() const { return problem.empty(); }
    };
    using RecordsSalvage = Salvage<TrustedDeviceRecord>;
    using RevokedTokensSalvage = Salvage<RevokedDeviceTokenRecord>;

    /// Every token the receiver issues is standard Base64; text with any other character is a
    /// damaged token, never one a controller holds.
    static bool isTokenText(const std::string& token);

    static std::optional<std::vector<TrustedDeviceRecord>> decodeRecords(const Bytes& data);
    static RecordsSalvage salvageRecords(const Bytes& data);
    static std::optional<Bytes> encodeRecords(const std::vector<TrustedDeviceRecord>& records);

    static std::optional<std::vector<RevokedDeviceTokenRecord>> decodeRevokedTokens(
        const Bytes& data);
    static RevokedTokensSalvage salvageRevokedTokens(const Bytes& data);
    static std::optional<Bytes> encodeRevokedTokens(
        const std::vector<RevokedDeviceTokenRecord>& entries);

    /// A JSON array of strings, read as a set.
    static std::optional<std::set<std::string>> decodeTokenSet(const Bytes& data);
    static std::optional<Bytes> encodeTokenSet(const std::set<std::string>& tokens);
};

}  // namespace nimbletrace
