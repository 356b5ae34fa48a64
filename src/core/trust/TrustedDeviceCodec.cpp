// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/TrustedDeviceCodec.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

#include "core/crypto/SecretErasure.hpp"

namespace nimbletrace {
namespace {

using nlohmann::json;

// The returned pointer refers into object and is valid only as long as that document lives. Null
// means the key is missing; a key holding JSON null gives a non-null pointer.
const json* member(const json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> requiredString(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<WallInstant> requiredInstant(const json& object, const char* key) {
    const json* value = member(object, key);
    // Integers count as numbers too, so 5 and 5.0 both decode to the instant 5.0.
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return WallInstant{value->get<double>()};
}

/// A key that may be missing or null. The outer nothing means a wrong type; the inner one
/// means no value.
template <typename Value>
std::optional<std::optional<Value>> optionalMember(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value == nullptr || value->is_null()) {
        // Returning an empty inner optional, not std::nullopt, makes the outer one engaged: the
        // key is acceptable and simply has no value.
        return std::optional<Value>{};
    }
    if constexpr (std::is_same_v<Value, std::string>) {
        if (!value->is_string()) {
            return std::nullopt;
        }
        return std::optional<Value>{value->get<std::string>()};
    } else {
        // This branch serves WallInstant, the only other type it is used with; another Value type
        // would need a branch of its own.
        if (!value->is_number()) {
            return std::nullopt;
        }
        return std::optional<Value>{WallInstant{value->get<double>()}};
    }
}

bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

/// What keeps an entry from decoding, for the user: "not an object", or the first key that is
/// missing or wrong.
std::string missingOrWrong(const char* key) {
    return "\"" + std::string(key) + "\" is missing or of the wrong type";
}

/// The record, or nothing with why not.
std::optional<TrustedDeviceRecord> decodeRecord(const json& object, std::string& why) {
    if (!object.is_object()) {
        why = "not an object";
        return std::nullopt;
    }
    const auto idText = requiredString(object, "id");
    const auto id = idText ? Uuid::parse(*idText) : std::nullopt;
    const auto name = requiredString(object, "name");
    const auto createdAt = requiredInstant(object, "createdAt");
    const auto lastSeenAt = optionalMember<WallInstant>(object, "lastSeenAt");
    const auto token = requiredString(object, "token");
    const auto controllerID = optionalMember<std::string>(object, "controllerID");
    const std::pair<bool, std::string> checks[] = {
        {id.has_value(), missingOrWrong("id")},
        {name.has_value(), missingOrWrong("name")},
        {createdAt.has_value(), missingOrWrong("createdAt")},
        {lastSeenAt.has_value(), missingOrWrong("lastSeenAt")},
        {token.has_value(), missingOrWrong("token")},
        {!token || TrustedDeviceCodec::isTokenText(*token), "\"token\" is not Base64"},
        {controllerID.has_value(), missingOrWrong("controllerID")},
    };
    for (const auto& [valid, problem] : checks) {
        if (!valid) {
            why = problem;
            return std::nullopt;
        }
    }
    return TrustedDeviceRecord{*id, *name, *createdAt, *lastSeenAt, *token, *controllerID};
}

/// How the entries of an item are named in its problem.
struct EntryNames {
    const char* one;
    const char* many;
};

constexpr EntryNames recordNames{"record", "records"};
constexpr EntryNames revokedTokenNames{"entry", "entries"};

/// "record 2 of 3 does not decode (\"token\" is missing ...)", for the first bad entry.
std::string badEntriesProblem(std::size_t bad, std::size_t total, std::size_t firstBad,
                              const std::string& why, EntryNames names) {
    const std::string first = std::string(names.one) + " " + std::to_string(firstBad + 1);
    std::string problem = bad == 1 ? first + " of " : std::to_string(bad) + " of ";
    problem += std::to_string(total) +
               (bad == 1 ? " does not decode" : " " + std::string(names.many) + " do not decode");
    if (bad > 1) {
        problem += ", the first is " + first;
    }
    return problem + " (" + why + ")";
}

std::optional<RevokedDeviceTokenRecord> decodeRevokedToken(const json& object, std::string& why) {
    if (!object.is_object()) {
        why = "not an object";
        return std::nullopt;
    }
    const auto token = requiredString(object, "token");
    const auto expiresAt = requiredInstant(object, "expiresAt");
    if (!token || !expiresAt) {
        why = missingOrWrong(token ? "expiresAt" : "token");
        return std::nullopt;
    }
    return RevokedDeviceTokenRecord{*token, *expiresAt};
}

/// The decoder of one entry, for the readers that need no reason.
template <typename Decode>
auto withoutReason(Decode decode) {
    return [decode](const json& object) {
        std::string why;
        return decode(object, why);
    };
}

/// Decodes a JSON array whose every element must decode; any failure is nothing.
template <typename Element, typename DecodeElement>
std::optional<std::vector<Element>> decodeArray(const Bytes& data, DecodeElement decodeElement) {
    // The parser throws on malformed or empty input, and the catch below turns that into nothing.
    try {
        const json document = json::parse(data.begin(), data.end());
        if (!document.is_array()) {
            return std::nullopt;
        }
        std::vector<Element> elements;
        elements.reserve(document.size());
        for (const json& item : document) {
            std::optional<Element> element = decodeElement(item);
            if (!element) {
                return std::nullopt;
            }
            elements.push_back(std::move(*element));
        }
        // An empty JSON array gives an engaged, empty vector, which differs from the nothing
        // returned for a failed decode.
        return elements;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

/// A date that is not finite would be written as null and make the whole item unreadable.
std::optional<json> encodeInstant(WallInstant instant) {
    if (!std::isfinite(instant.secondsSinceReferenceDate)) {
        return std::nullopt;
    }
    return json(instant.secondsSinceReferenceDate);
}

std::optional<json> encodeRecord(const TrustedDeviceRecord& record) {
    json object = json::object();
    // The record id is written in uppercase, whereas the controller identifier further down goes
    // out exactly as the record holds it.
    object["id"] = record.id.uppercaseText();
    object["name"] = record.name;
    const auto createdAt = encodeInstant(record.createdAt);
    if (!createdAt) {
        return std::nullopt;
    }
    object["createdAt"] = *createdAt;
    // An empty optional is left out instead of being written as null; optionalMember reads a
    // missing key back as no value.
    if (record.lastSeenAt) {
        const auto lastSeenAt = encodeInstant(*record.lastSeenAt);
        if (!lastSeenAt) {
            return std::nullopt;
        }
        object["lastSeenAt"] = *lastSeenAt;
    }
    object["token"] = record.token;
    if (record.controllerID) {
        object["controllerID"] = *record.controllerID;
    }
    return object;
}

std::optional<json> encodeRevokedToken(const RevokedDeviceTokenRecord& entry) {
    const auto expiresAt = encodeInstant(entry.expiresAt);
    if (!expiresAt) {
        return std::nullopt;
    }
    // The library builds an object here, not an array, because each inner list is a pair whose
    // first element is a string.
    return json{{"token", entry.token}, {"expiresAt", *expiresAt}};
}

/// Compact JSON; text that is not valid UTF-8 makes the encoding fail instead of being
/// written in a form no reader accepts.
template <typename Range, typename EncodeElement>
std::optional<Bytes> encodeArray(const Range& elements, EncodeElement encodeElement) {
    try {
        json document = json::array();
        for (const auto& element : elements) {
            std::optional<json> encoded = encodeElement(element);
            if (!encoded) {
                return std::nullopt;
            }
            document.push_back(std::move(*encoded));
        }
        std::string text = document.dump(-1, ' ', false, json::error_handler_t::strict);
        Bytes data(text.begin(), text.end());
        eraseSecret(text);  // the tokens' text; the caller wipes the bytes once written
        return data;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::vector<TrustedDeviceRecord>> TrustedDeviceCodec::decodeRecords(
    const Bytes& data) {
    return decodeArray<TrustedDeviceRecord>(data, withoutReason(decodeRecord));
}

namespace {

/// The entries of a top-level JSON array, as far as the text holds them: a truncated or
/// corrupted item still gives every entry that ended before the damage. Nothing when the text
/// does not start a JSON array; `complete` tells whether it is one whole.
std::optional<std::vector<json>> arrayEntries(const Bytes& data, bool& complete) {
    std::vector<json> entries;
    bool isArray = false;
    const json::parser_callback_t collect = [&](int depth, json::parse_event_t event,
                                                json& parsed) {
        using Event = json::parse_event_t;
        if (depth == 0 && event == Event::array_start) {
            isArray = true;
        } else if (isArray && depth == 1 &&
                   (event == Event::value || event == Event::object_end ||
                    event == Event::array_end)) {
            entries.push_back(std::move(parsed));
            return false;  // held here; the document need not keep it too
        }
        return true;
    };
    try {
        const json rest = json::parse(data.begin(), data.end(), collect);
        (void)rest;  // an empty array: every entry was taken by the callback
        complete = true;
    } catch (const std::exception&) {
        complete = false;
    }
    if (!isArray) {
        return std::nullopt;
    }
    return entries;
}

/// An item read entry by entry, as far as it can be.
template <typename Entry, typename DecodeEntry>
TrustedDeviceCodec::Salvage<Entry> salvageArray(const Bytes& data, DecodeEntry decodeEntry,
                                                EntryNames names) {
    TrustedDeviceCodec::Salvage<Entry> salvage;
    bool complete = false;
    const std::optional<std::vector<json>> entries = arrayEntries(data, complete);
    if (!entries) {
        salvage.problem = data.empty() ? "the item is empty"
                          : !complete  ? "the item is not valid JSON"
                                       : "the item is not a list of " + std::string(names.many);
        return salvage;
    }
    std::size_t bad = 0;
    std::size_t firstBad = 0;
    std::string firstWhy;
    for (std::size_t index = 0; index < entries->size(); ++index) {
        std::string why;
        if (auto entry = decodeEntry((*entries)[index], why)) {
            salvage.entries.push_back(std::move(*entry));
        } else if (bad++ == 0) {
            firstBad = index;
            firstWhy = std::move(why);
        }
    }
    if (bad > 0) {
        salvage.problem = badEntriesProblem(bad, entries->size(), firstBad, firstWhy, names);
    }
    if (!complete) {
        const std::string cut = "the item is not valid JSON after " + std::string(names.one) + " " +
                                std::to_string(entries->size());
        salvage.problem = salvage.problem.empty() ? cut : cut + ", and " + salvage.problem;
    }
    return salvage;
}

}  // namespace

bool TrustedDeviceCodec::isTokenText(const std::string& token) {
    return std::all_of(token.begin(), token.end(), isBase64Character);
}

TrustedDeviceCodec::RecordsSalvage TrustedDeviceCodec::salvageRecords(const Bytes& data) {
    return salvageArray<TrustedDeviceRecord>(data, decodeRecord, recordNames);
}

TrustedDeviceCodec::RevokedTokensSalvage TrustedDeviceCodec::salvageRevokedTokens(
    const Bytes& data) {
    return salvageArray<RevokedDeviceTokenRecord>(data, decodeRevokedToken, revokedTokenNames);
}

std::optional<Bytes> TrustedDeviceCodec::encodeRecords(
    const std::vector<TrustedDeviceRecord>& records) {
    return encodeArray(records, encodeRecord);
}

std::optional<std::vector<RevokedDeviceTokenRecord>> TrustedDeviceCodec::decodeRevokedTokens(
    const Bytes& data) {
    return decodeArray<RevokedDeviceTokenRecord>(data, withoutReason(decodeRevokedToken));
}

std::optional<Bytes> TrustedDeviceCodec::encodeRevokedTokens(
    const std::vector<RevokedDeviceTokenRecord>& entries) {
    return encodeArray(entries, encodeRevokedToken);
}

std::optional<std::set<std::string>> TrustedDeviceCodec::decodeTokenSet(const Bytes& data) {
    const auto tokens = decodeArray<std::string>(data, [](const json& item) {
        return item.is_string() ? std::optional<std::string>(item.get<std::string>())
                                : std::nullopt;
    });
    if (!tokens) {
        return std::nullopt;
    }
    // Strings repeated in the array collapse to one entry here.
    return std::set<std::string>(tokens->begin(), tokens->end());
}

std::optional<Bytes> TrustedDeviceCodec::encodeTokenSet(const std::set<std::string>& tokens) {
    // A set iterates in sorted order, so equal sets encode to the same bytes.
    return encodeArray(tokens, [](const std::string& token) { return std::optional<json>(token); });
}

}  // namespace nimbletrace
