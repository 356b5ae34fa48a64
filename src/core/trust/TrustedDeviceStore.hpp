// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Uuid.hpp"
#include "core/trust/DamagedItemReport.hpp"
#include "core/trust/RevokedTokenList.hpp"
#include "core/trust/StoreRead.hpp"
#include "core/trust/TrustedDeviceRecord.hpp"
#include "core/trust/TrustedDeviceStoreNames.hpp"
#include "ports/SecretItemAccess.hpp"
#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// Remembers the paired controllers and their trust tokens, the recently revoked tokens, and
/// absorbs bare token lists left by an earlier layout. Keeps nothing in memory but a roll-back
/// it could not yet write: every operation reads the secret items again. Reads fold failures into
/// empty results, writes answer true or false; nothing throws. A write is never computed from an
/// item that could not be read: the operation fails instead, so a locked keyring cannot erase what
/// it hides. A records item that exists but does not decode whole is salvaged record by record and
/// reported; nothing is written over it until a copy of its bytes is kept beside it.
class TrustedDeviceStore {
  public:
    static constexpr double revocationRecoveryPeriod = RevokedTokenList::recoveryPeriod;
    static constexpr std::size_t maximumRevokedTokens = RevokedTokenList::maximumEntries;
    static constexpr std::string_view migratedDeviceName = "Previously paired device";
    /// More than the receiver ever writes (a record takes about 250 bytes): a larger item is not
    /// decoded, copied or replaced. A 50 MB item, decoded and listed, once broke the receiver's
    /// bus connection at every device-list read.
    static constexpr std::size_t maximumRecordsItemBytes = 512 * 1024;

    using DeviceIDSource = std::function<std::optional<Uuid>()>;
    using DamageHandler = std::function<void(const DamagedItemReport&)>;

    /// clock gives the time of revokeDevice and revokeAllDevices, the two operations that are
    /// not handed one.
    TrustedDeviceStore(SecretItemAccess& items, TrustedDeviceStoreNames names,
                       std::function<WallInstant()> clock);
    /// makeDeviceID gives the identifiers of new records; nothing means none could be made.
    TrustedDeviceStore(SecretItemAccess& items, TrustedDeviceStoreNames names,
                       std::function<WallInstant()> clock, DeviceIDSource makeDeviceID);

    /// Newest first; a list that cannot be read is empty. Migrates legacy tokens into records.
    std::vector<TrustedDeviceRecord> records() const;
    /// The same, or unreadable when the secret store could not be read.
    StoreRead<std::vector<TrustedDeviceRecord>> loadRecords() const;
    /// The tokens that may resume: those of records and of legacy token lists.
    std::set<std::string> acceptedTokens() const;
    /// The same, or unreadable when any item that holds them could not be read.
    StoreRead<std::set<std::string>> loadAcceptedTokens() const;
    /// Revoked tokens still inside their recovery period; prunes the expired ones.
    std::set<std::string> activeRevokedTokens(WallInstant now) const;

    std::optional<TrustedDeviceRecord> recordForToken(const std::string& token) const;
    std::optional<std::string> tokenForDeviceID(const Uuid& id) const;
    std::optional<std::string> tokenForControllerID(
        const std::optional<std::string>& controllerID) const;

    /// Records a pairing: replaces the token of the record bound to the controller, keeps an
    /// existing record of the token as it is, or adds a new record. Nothing when the token is
    /// empty or not one the receiver issues (TrustedDeviceCodec::isTokenText), or the records could
    /// not be read or saved.
    std::optional<TrustedDeviceRecord> registerDevice(
        const std::string& token, const std::optional<std::string>& name,
        const std::optional<std::string>& controllerID, WallInstant now) const;
    /// Records a resume with the name and controller identifier the device reported.
    bool markSeen(const std::string& token, const std::optional<std::string>& name,
                  const std::optional<std::string>& controllerID, WallInstant now) const;

    /// True only when the device's token is no longer accepted.
    bool revokeDevice(const Uuid& id) const;
    /// True only when no token is accepted any more and every step succeeded.
    bool revokeAllDevices() const;

    /// The stable identifier of a record migrated from a legacy token: the first 16 bytes of
    /// the token's SHA-256.
    static Uuid legacyDeviceID(std::string_view token);
    static std::string sanitizedDeviceName(const std::optional<std::string>& name);

    const TrustedDeviceStoreNames& names() const { return names_; }

    /// Told of a damaged records item or revoked list at every read that finds it.
    void setDamageHandler(DamageHandler handler);
    /// Why the last change of the records failed, for the user; empty after one that worked.
    const std::string& lastWriteProblem() const { return lastWriteProblem_; }

  private:
    /// The records as read, and whether the item may be written over: not while it is damaged
    /// and no copy of it could be kept.
    struct RecordsItem {
        StoreRead<std::vector<TrustedDeviceRecord>> list;
        bool mayBeReplaced = true;
    };

    RecordsItem readRecordsItem() const;
    RecordsItem salvagedRecordsItem(const Bytes& data) const;
    RecordsItem loadRecordsItem() const;
    /// The records, or unreadable when they could not be read or must not be written over.
    StoreRead<std::vector<TrustedDeviceRecord>> loadRecordsForChange() const;
    void reportDamage(std::string problem, std::optional<std::string> copyAccount) const;
    bool writeRecords(const std::vector<TrustedDeviceRecord>& records) const;
    /// Writes `records`; when that fails, writes `previous` again, in case the failed write
    /// landed after all. When that fails too, the next read puts `previous` back.
    bool writeRecordsOrRollBack(const std::vector<TrustedDeviceRecord>& records,
                                const std::vector<TrustedDeviceRecord>& previous) const;
    bool putBack(const std::vector<TrustedDeviceRecord>& previous) const;
    /// The list as stored, after a roll-back that could not be written is done now if the
    /// failed write is what the store holds.
    void finishRollBack(std::vector<TrustedDeviceRecord>& stored) const;
    StoreRead<std::set<std::string>> readLegacyTokens(const std::string& service) const;
    StoreRead<std::set<std::string>> legacyTokens() const;
    void migrateLegacyTokens(std::vector<TrustedDeviceRecord>& list,
                             const std::set<std::string>& legacy) const;

    static std::vector<TrustedDeviceRecord> migratedRecords(const std::set<std::string>& tokens);
    void removeLegacyToken(const std::string& token, const std::string& service) const;

    SecretItemAccess* items_;
    TrustedDeviceStoreNames names_;
    std::function<WallInstant()> clock_;
    DeviceIDSource makeDeviceID_;
    RevokedTokenList revokedTokens_;
    DamageHandler damageHandler_;
    mutable std::string lastWriteProblem_;
    /// A failed write of the records whose roll-back failed too (a keyring that died mid-call
    /// answers neither): what it tried to store and what was there before. The one thing the
    /// store keeps in memory, until a read finds either list stored.
    struct PendingRollBack {
        std::vector<TrustedDeviceRecord> failedWrite;
        std::vector<TrustedDeviceRecord> previous;
    };
    mutable std::optional<PendingRollBack> pendingRollBack_;
};

}  // namespace nimbletrace
