// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/TrustedDeviceCodec.hpp"

#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "core/crypto/SecretErasure.hpp"

namespace nimbletrace {
namespace {

using nlohmann::json;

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
        return std::optional<Value>{};
    }
    if constexpr (std::is_same_v<Value, std::string>) {
        if (!value->is_string()) {
            return std::nullopt;
        }
        return std::optional<Value>{value->get<std::string>()};
    } else {
        if (!value->is_number()) {
            return std::nullopt;
        }
        return std::optional<Value>{WallInstant{value->get<double>()}};
    }
}

std::optional<TrustedDeviceRecord> decodeRecord(const json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto idText = requiredString(object, "id");
    const auto id = idText ? Uuid::parse(*idText) : std::nullopt;
    const auto name = requiredString(object, "name");
    const auto createdAt = requiredInstant(object, "createdAt");
    const auto lastSeenAt = optionalMember<WallInstant>(object, "lastSeenAt");
    const auto token = requiredString(object, "token");
    const auto controllerID = optionalMember<std::string>(object, "controllerID");
    if (!id || !name || !createdAt || !lastSeenAt || !token || !controllerID) {
        return std::nullopt;
    }
    return TrustedDeviceRecord{*id, *name, *createdAt, *lastSeenAt, *token, *controllerID};
}

std::optional<RevokedDeviceTokenRecord> decodeRevokedToken(const json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto token = requiredString(object, "token");
    const auto expiresAt = requiredInstant(object, "expiresAt");
    if (!token || !expiresAt) {
        return std::nullopt;
    }
    return RevokedDeviceTokenRecord{*token, *expiresAt};
}

/// Decodes a JSON array whose every element must decode; any failure is nothing.
template <typename Element, typename DecodeElement>
std::optional<std::vector<Element>> decodeArray(const Bytes& data, DecodeElement decodeElement) {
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
    object["id"] = record.id.uppercaseText();
    object["name"] = record.name;
    const auto createdAt = encodeInstant(record.createdAt);
    if (!createdAt) {
        return std::nullopt;
    }
    object["createdAt"] = *createdAt;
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
    return decodeArray<TrustedDeviceRecord>(data, decodeRecord);
}

std::optional<Bytes> TrustedDeviceCodec::encodeRecords(
    const std::vector<TrustedDeviceRecord>& records) {
    return encodeArray(records, encodeRecord);
}

std::optional<std::vector<RevokedDeviceTokenRecord>> TrustedDeviceCodec::decodeRevokedTokens(
    const Bytes& data) {
    return decodeArray<RevokedDeviceTokenRecord>(data, decodeRevokedToken);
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
    return std::set<std::string>(tokens->begin(), tokens->end());
}

std::optional<Bytes> TrustedDeviceCodec::encodeTokenSet(const std::set<std::string>& tokens) {
    return encodeArray(tokens, [](const std::string& token) { return std::optional<json>(token); });
}

}  // namespace nimbletrace
