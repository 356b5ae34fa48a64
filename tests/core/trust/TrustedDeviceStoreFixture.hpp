// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/trust/TrustedDeviceStore.hpp"
#include "support/InMemorySecretItemAccess.hpp"

namespace nimbletrace::testing {

/// A trusted device store over the in-memory fake, with a hand-set clock and predictable
/// record identifiers.
class TrustedDeviceStoreFixture : public ::testing::Test {
  protected:
    using Operation = InMemorySecretItemAccess::Operation;
    using json = nlohmann::json;

    // In seconds, the unit of WallInstant, so it can be added to a clock or an expiry directly.
    static constexpr double day = 86'400.0;

    // The store below is built from items and names, and members are initialised in declaration
    // order, so these must stay above it.
    InMemorySecretItemAccess items;
    TrustedDeviceStoreNames names = TrustedDeviceStoreNames::standard();
    // The store asks for the time through a lambda that reads this member, so assigning to it
    // takes effect at the next store call.
    WallInstant clock{700'000'000.0};
    // Set to false to make the store's identifier source give nothing.
    bool deviceIDsAvailable = true;
    // The first generated identifier equals deviceID(1). A test that seeds record(1, ...) and then
    // lets the store create a record must raise this first if the two are to differ.
    std::uint8_t nextDeviceID = 1;
    TrustedDeviceStore store{items, names, [this] { return clock; },
                             [this]() -> std::optional<Uuid> {
                                 if (!deviceIDsAvailable) {
                                     return std::nullopt;
                                 }
                                 return deviceID(nextDeviceID++);
                             }};

    // All bytes are zero except the last, so equal numbers give equal identifiers and different
    // numbers give different ones.
    static Uuid deviceID(std::uint8_t n) {
        Uuid::Bytes bytes{};
        bytes[15] = n;
        return Uuid(bytes);
    }

    static TrustedDeviceRecord record(std::uint8_t n, std::string token, double createdAt,
                                      std::string name = "Phone") {
        return TrustedDeviceRecord{deviceID(n),  std::move(name),  WallInstant{createdAt},
                                   std::nullopt, std::move(token), std::nullopt};
    }

    // Builds the stored form by hand, so seeding does not go through the store's own encoder.
    static json recordJSON(const TrustedDeviceRecord& record) {
        json object{{"id", record.id.uppercaseText()},
                    {"name", record.name},
                    {"createdAt", record.createdAt.secondsSinceReferenceDate},
                    {"token", record.token}};
        // Optional values that are not set leave their key out altogether; no null is written.
        if (record.lastSeenAt) {
            object["lastSeenAt"] = record.lastSeenAt->secondsSinceReferenceDate;
        }
        if (record.controllerID) {
            object["controllerID"] = *record.controllerID;
        }
        return object;
    }

    void putRecords(const std::vector<TrustedDeviceRecord>& records) {
        // An explicit array, because a default json value is null and an empty record list would
        // then be stored as "null" instead of "[]".
        json array = json::array();
        for (const auto& r : records) {
            array.push_back(recordJSON(r));
        }
        items.putText(names.service, names.recordsAccount, array.dump());
    }

    // Replaces the list under the given service. Note that json{"a"} is the array ["a"], not a
    // plain string.
    void putLegacyTokens(const std::string& service, const json& tokens) {
        items.putText(service, names.legacyTokensAccount, tokens.dump());
    }

    void putRevoked(const std::vector<std::pair<std::string, double>>& entries) {
        json array = json::array();
        for (const auto& [token, expiresAt] : entries) {
            array.push_back({{"token", token}, {"expiresAt", expiresAt}});
        }
        items.putText(names.service, names.revokedTokensAccount, array.dump());
    }

    // Looks under names.service only. An absent item gives nothing, while text that is not JSON
    // throws and fails the test.
    std::optional<json> storedJSON(const std::string& account) const {
        const auto text = items.text(names.service, account);
        if (!text) {
            return std::nullopt;
        }
        return json::parse(*text);
    }

    /// The revoked list as stored, in stored order.
    std::vector<std::pair<std::string, double>> storedRevoked() const {
        std::vector<std::pair<std::string, double>> entries;
        // An absent item and a stored empty array both give an empty result; use items.contains to
        // tell them apart.
        if (const auto document = storedJSON(names.revokedTokensAccount)) {
            for (const json& entry : *document) {
                entries.emplace_back(entry.at("token").get<std::string>(),
                                     entry.at("expiresAt").get<double>());
            }
        }
        return entries;
    }
};

}  // namespace nimbletrace::testing
