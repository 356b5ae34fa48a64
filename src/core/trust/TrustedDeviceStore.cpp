// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/TrustedDeviceStore.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string>
#include <utility>

#include "core/crypto/SecretErasure.hpp"
#include "core/crypto/Sha256.hpp"
#include "core/trust/DamagedItemCopy.hpp"
#include "core/trust/DeviceNameText.hpp"
#include "core/trust/TrustedDeviceCodec.hpp"

namespace nimbletrace {
namespace {

/// The controller identifier as stored: lowercase canonical UUID text, or nothing when the
/// given text is absent or not a UUID.
std::optional<std::string> canonicalControllerID(const std::optional<std::string>& controllerID) {
    if (!controllerID) {
        return std::nullopt;
    }
    // Going through Uuid gives each UUID a single stored text, so the lookups below can compare
    // controller identifiers as plain strings.
    const std::optional<Uuid> parsed = Uuid::parse(*controllerID);
    if (!parsed) {
        return std::nullopt;
    }
    return parsed->lowercaseText();
}

/// Later creation first; equal creation times by the names' composed scalars. Stable, so
/// records that tie on both keep their stored order.
void sortNewestFirst(std::vector<TrustedDeviceRecord>& records) {
    // The name keys are built once per record instead of at each comparison. Times 10, 30, 30 with
    // names "c", "b", "a" turn order 0, 1, 2 into 2, 1, 0: both 30s lead, and "a" goes before "b".
    std::vector<std::u32string> nameKeys;
    nameKeys.reserve(records.size());
    for (const TrustedDeviceRecord& record : records) {
        nameKeys.push_back(DeviceNameText::composedScalars(record.name));
    }
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Indices are sorted rather than the records, so that nameKeys[i] still belongs to records[i]
    // while the comparison runs.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (records[a].createdAt != records[b].createdAt) {
            return records[a].createdAt > records[b].createdAt;
        }
        return nameKeys[a] < nameKeys[b];
    });
    std::vector<TrustedDeviceRecord> sorted;
    sorted.reserve(records.size());
    // Each index occurs once in order, so no record is moved from twice.
    for (const std::size_t index : order) {
        sorted.push_back(std::move(records[index]));
    }
    records = std::move(sorted);
}

// Returns an iterator into the caller's own list, which must not grow or shrink while the iterator
// is in use. Lists from loadRecords and loadRecordsForChange are sorted newest first, so when
// several records match, the latest created one is found.
template <typename Predicate>
auto findFirst(std::vector<TrustedDeviceRecord>& records, Predicate predicate) {
    return std::find_if(records.begin(), records.end(), predicate);
}

}  // namespace

TrustedDeviceStore::TrustedDeviceStore(SecretItemAccess& items, TrustedDeviceStoreNames names,
                                       std::function<WallInstant()> clock)
    : TrustedDeviceStore(items, std::move(names), std::move(clock), &Uuid::random) {}

// The store keeps a pointer to items, which must therefore outlive it. The names parameter has
// been moved from by the time revokedTokens_ is built, hence the reads of names_; that needs
// names_ to be declared ahead of revokedTokens_ in the class, since members are initialised in
// declaration order.
TrustedDeviceStore::TrustedDeviceStore(SecretItemAccess& items, TrustedDeviceStoreNames names,
                                       std::function<WallInstant()> clock,
                                       DeviceIDSource makeDeviceID)
    : items_(&items),
      names_(std::move(names)),
      clock_(std::move(clock)),
      makeDeviceID_(std::move(makeDeviceID)),
      revokedTokens_(items, names_.service, names_.revokedTokensAccount) {}

void TrustedDeviceStore::setDamageHandler(DamageHandler handler) {
    // The revoked list gets the handler first, because the next line moves from it; in the other
    // order it would be given a moved-from function.
    revokedTokens_.setDamageHandler(handler);
    damageHandler_ = std::move(handler);
}

// An unreadable store looks the same as an empty one here. Code that must tell them apart, as any
// change to the list must, goes through loadRecords or loadRecordsForChange.
std::vector<TrustedDeviceRecord> TrustedDeviceStore::records() const {
    return loadRecords().valueOr({});
}

StoreRead<std::vector<TrustedDeviceRecord>> TrustedDeviceStore::loadRecords() const {
    return loadRecordsItem().list;
}

// A read can also write: it finishes a pending roll back and migrates legacy tokens. The roll back
// has to come first, because it compares the list as stored with the failed write, and records
// added by a migration would make the two differ.
TrustedDeviceStore::RecordsItem TrustedDeviceStore::loadRecordsItem() const {
    RecordsItem item = readRecordsItem();
    if (!item.list.isReadable()) {
        return item;
    }
    // Only the list is moved out of item; its mayBeReplaced flag is still needed below.
    std::vector<TrustedDeviceRecord> list = std::move(item.list).value();
    if (item.mayBeReplaced) {
        finishRollBack(list);
    }
    // Legacy lists that cannot be read now stay where they are, to be migrated by a later read;
    // so do they while the records item must not be written over.
    if (const StoreRead<std::set<std::string>> legacy = legacyTokens();
        legacy.isReadable() && item.mayBeReplaced) {
        migrateLegacyTokens(list, legacy.value());
    }
    // Sorting comes after the migration so that records appended by it take their place too. It
    // orders the returned list only; the stored item is not rewritten for it.
    sortNewestFirst(list);
    return {StoreRead<std::vector<TrustedDeviceRecord>>::found(std::move(list)),
            item.mayBeReplaced};
}

// The gate for changes to the records. A list that is readable but may not be replaced, as after a
// damaged item could not be copied, is turned into an unreadable one, so callers need a single
// check. Either refusal leaves its reason in lastWriteProblem_.
StoreRead<std::vector<TrustedDeviceRecord>> TrustedDeviceStore::loadRecordsForChange() const {
    RecordsItem item = loadRecordsItem();
    if (!item.list.isReadable()) {
        lastWriteProblem_ = "the secret store could not be read";
    } else if (!item.mayBeReplaced) {
        lastWriteProblem_ = "the stored trusted devices are damaged and no copy could be kept";
        return StoreRead<std::vector<TrustedDeviceRecord>>::unreadable();
    }
    return std::move(item.list);
}

// Extends list in place even when the write fails, so the caller still sees a record for each fit
// legacy token. With legacy tokens A and B and a record already holding A, only B gets a new
// record.
void TrustedDeviceStore::migrateLegacyTokens(std::vector<TrustedDeviceRecord>& list,
                                             const std::set<std::string>& legacy) const {
    std::set<std::string> heldTokens;
    for (const TrustedDeviceRecord& record : list) {
        heldTokens.insert(record.token);
    }
    std::set<std::string> unmigrated;
    // set_difference needs both ranges sorted by the same order, which is why the held tokens are
    // gathered in a std::set.
    std::set_difference(legacy.begin(), legacy.end(), heldTokens.begin(), heldTokens.end(),
                        std::inserter(unmigrated, unmigrated.end()));
    // A text no receiver issued would make the records item damaged; it stays accepted where
    // it is, in its legacy list.
    const std::size_t unfit = std::erase_if(unmigrated, [](const std::string& token) {
        return !TrustedDeviceCodec::isTokenText(token);
    });
    // Nothing is written when records already hold the fit tokens, so a legacy list kept for its
    // unfit texts does not cause a write at each read.
    if (unmigrated.empty()) {
        return;
    }
    std::vector<TrustedDeviceRecord> migrated = migratedRecords(unmigrated);
    std::move(migrated.begin(), migrated.end(), std::back_inserter(list));
    // The legacy lists go only once their tokens are safely held by records; until then
    // every read migrates them again.
    if (writeRecords(list) && unfit == 0) {
        items_->deleteItem(names_.service, names_.legacyTokensAccount);
        items_->deleteItem(names_.legacyService, names_.legacyTokensAccount);
    }
}

// A best-effort union: if the records or the legacy lists cannot be read, the tokens from the
// other source are still returned. loadAcceptedTokens is the strict form, which reports such a
// read as unreadable.
std::set<std::string> TrustedDeviceStore::acceptedTokens() const {
    std::set<std::string> tokens;
    for (const TrustedDeviceRecord& record : records()) {
        tokens.insert(record.token);
    }
    tokens.merge(legacyTokens().valueOr({}));
    return tokens;
}

// Fails unless both sources can be read. The revoking methods rely on this to confirm their work:
// a token missing from a partial set would prove nothing.
StoreRead<std::set<std::string>> TrustedDeviceStore::loadAcceptedTokens() const {
    const StoreRead<std::vector<TrustedDeviceRecord>> list = loadRecords();
    StoreRead<std::set<std::string>> legacy = legacyTokens();
    if (!list.isReadable() || !legacy.isReadable()) {
        return StoreRead<std::set<std::string>>::unreadable();
    }
    std::set<std::string> tokens = std::move(legacy).value();
    for (const TrustedDeviceRecord& record : list.value()) {
        tokens.insert(record.token);
    }
    return StoreRead<std::set<std::string>>::found(std::move(tokens));
}

std::set<std::string> TrustedDeviceStore::activeRevokedTokens(WallInstant now) const {
    return revokedTokens_.activeTokens(now);
}

// Returns a copy of the record. No value means either that no record holds the token or that the
// store could not be read.
std::optional<TrustedDeviceRecord> TrustedDeviceStore::recordForToken(
    const std::string& token) const {
    std::vector<TrustedDeviceRecord> list = records();
    const auto found = findFirst(list, [&](const auto& record) { return record.token == token; });
    if (found == list.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<std::string> TrustedDeviceStore::tokenForDeviceID(const Uuid& id) const {
    std::vector<TrustedDeviceRecord> list = records();
    const auto found = findFirst(list, [&](const auto& record) { return record.id == id; });
    if (found == list.end()) {
        return std::nullopt;
    }
    return found->token;
}

std::optional<std::string> TrustedDeviceStore::tokenForControllerID(
    const std::optional<std::string>& controllerID) const {
    const std::optional<std::string> wanted = canonicalControllerID(controllerID);
    // This check also keeps the comparison below honest: two empty optionals compare equal, so an
    // absent identifier would match the first record that has none.
    if (!wanted) {
        return std::nullopt;
    }
    std::vector<TrustedDeviceRecord> list = records();
    const auto found =
        findFirst(list, [&](const auto& record) { return record.controllerID == wanted; });
    if (found == list.end()) {
        return std::nullopt;
    }
    return found->token;
}

// Tries three cases in order. A controller already bound to a record gets its name, token and
// last-seen time replaced, keeping its id and creation time; a token already held returns its
// record as stored; anything else becomes a new record. An empty result means that no pairing was
// recorded.
std::optional<TrustedDeviceRecord> TrustedDeviceStore::registerDevice(
    const std::string& token, const std::optional<std::string>& name,
    const std::optional<std::string>& controllerID, WallInstant now) const {
    // An unfit token is turned away before the store is read, since one such text would make the
    // records item damaged.
    if (token.empty() || !TrustedDeviceCodec::isTokenText(token)) {
        return std::nullopt;
    }
    StoreRead<std::vector<TrustedDeviceRecord>> loaded = loadRecordsForChange();
    if (!loaded.isReadable()) {
        return std::nullopt;
    }
    std::vector<TrustedDeviceRecord> list = std::move(loaded).value();
    const std::string cleanedName = sanitizedDeviceName(name);
    const std::optional<std::string> cid = canonicalControllerID(controllerID);

    // Without a usable identifier this step must be skipped, as an empty cid would equal the empty
    // controllerID of an unrelated record.
    if (cid) {
        const auto bound =
            findFirst(list, [&](const auto& record) { return record.controllerID == cid; });
        if (bound != list.end()) {
            // Both copies are taken before bound is edited, because bound points into list:
            // previous is what a failed write is rolled back to, and previousToken is what gets
            // revoked.
            const std::vector<TrustedDeviceRecord> previous = list;
            const std::string previousToken = bound->token;
            bound->name = cleanedName;
            bound->token = token;
            bound->lastSeenAt = now;
            if (!writeRecordsOrRollBack(list, previous)) {
                return std::nullopt;
            }
            // Only once the record holds the new token: a pairing that fails keeps the old one.
            if (previousToken != token) {
                revokedTokens_.revoke(previousToken, now);
            }
            return *bound;
        }
    }

    const auto existing =
        findFirst(list, [&](const auto& record) { return record.token == token; });
    if (existing != list.end()) {
        return *existing;
    }

    // A source that yields no id ends the registration before the new list is written.
    const std::optional<Uuid> id = makeDeviceID_ ? makeDeviceID_() : std::nullopt;
    if (!id) {
        return std::nullopt;
    }
    const std::vector<TrustedDeviceRecord> previous = list;
    list.push_back(TrustedDeviceRecord{*id, cleanedName, now, now, token, cid});
    if (!writeRecordsOrRollBack(list, previous)) {
        return std::nullopt;
    }
    return list.back();
}

// Returns false for an unknown token as well as for a failed read or write. An absent name, or an
// identifier that is not a UUID, leaves the stored value as it is. The token itself is not
// touched, so the plain writeRecords is used without a roll back.
bool TrustedDeviceStore::markSeen(const std::string& token, const std::optional<std::string>& name,
                                  const std::optional<std::string>& controllerID,
                                  WallInstant now) const {
    StoreRead<std::vector<TrustedDeviceRecord>> loaded = loadRecordsForChange();
    if (!loaded.isReadable()) {
        return false;
    }
    std::vector<TrustedDeviceRecord> list = std::move(loaded).value();
    const auto seen = findFirst(list, [&](const auto& record) { return record.token == token; });
    if (seen == list.end()) {
        return false;
    }
    seen->lastSeenAt = now;
    if (name) {
        seen->name = sanitizedDeviceName(name);
    }
    // A controller identifier belongs to one record only; another record's claim wins.
    if (const std::optional<std::string> cid = canonicalControllerID(controllerID)) {
        const bool heldElsewhere =
            std::any_of(list.begin(), list.end(), [&](const TrustedDeviceRecord& record) {
                return &record != &*seen && record.controllerID == cid;
            });
        // If record X holds identifier C and the token belongs to record Y, Y still gets its new
        // time and name, while C stays with X.
        if (!heldElsewhere) {
            seen->controllerID = cid;
        }
    }
    return writeRecords(list);
}

// Succeeds only when a fresh read shows that the token is no longer accepted, not merely when the
// write went through.
bool TrustedDeviceStore::revokeDevice(const Uuid& id) const {
    StoreRead<std::vector<TrustedDeviceRecord>> loaded = loadRecordsForChange();
    if (!loaded.isReadable()) {
        return false;
    }
    std::vector<TrustedDeviceRecord> list = std::move(loaded).value();
    const auto found = findFirst(list, [&](const auto& record) { return record.id == id; });
    if (found == list.end()) {
        return false;
    }
    // Copied because erase_if below removes the record that found points to, and the token is
    // needed after that.
    const std::string token = found->token;
    // Keeping the token on the revoked list only lets its controller learn that it must pair
    // again; losing that entry does not keep the device trusted.
    revokedTokens_.revoke(token, clock_());
    std::erase_if(list, [&](const TrustedDeviceRecord& record) { return record.id == id; });
    if (!writeRecords(list)) {
        return false;
    }
    // The token must leave both legacy lists as well; otherwise the next load would find it held
    // by no record and migrate it back into the list.
    removeLegacyToken(token, names_.service);
    removeLegacyToken(token, names_.legacyService);
    // removeLegacyToken returns no result, so a removal that failed shows up here, as a token
    // still accepted.
    const StoreRead<std::set<std::string>> accepted = loadAcceptedTokens();
    return accepted.isReadable() && !accepted.value().contains(token);
}

bool TrustedDeviceStore::revokeAllDevices() const {
    // Deleting records whose tokens were never read, or could not reach the revoked list, would
    // lose them: nothing changes unless both can be read.
    const StoreRead<std::set<std::string>> accepted = loadAcceptedTokens();
    // loadRecordsForChange adds a check that loadAcceptedTokens lacks. An item over the size limit
    // reads as an empty but readable list, and without this check it would be deleted below with
    // its tokens never seen.
    if (!accepted.isReadable() || !revokedTokens_.readForChange().isReadable() ||
        !loadRecordsForChange().isReadable()) {
        return false;
    }
    bool ok = true;
    // Every token is revoked even after one revocation failed.
    for (const std::string& token : accepted.value()) {
        // The call stands to the left of && so that it runs even when ok is already false.
        ok = revokedTokens_.revoke(token, clock_()) && ok;
    }
    if (!items_->deleteItem(names_.service, names_.recordsAccount)) {
        ok = false;
    }
    // Each deletion is tried whatever the others returned; the results are combined only
    // afterwards, so a short-circuit cannot skip one.
    const bool legacyGone = items_->deleteItem(names_.service, names_.legacyTokensAccount);
    const bool olderLegacyGone =
        items_->deleteItem(names_.legacyService, names_.legacyTokensAccount);
    if (!legacyGone || !olderLegacyGone || !ok) {
        return false;
    }
    const StoreRead<std::set<std::string>> remaining = loadAcceptedTokens();
    return remaining.isReadable() && remaining.value().empty();
}

// The id is derived from the token, not random, so a token whose migration could not be written
// gets the same id at each read. An id shown to a caller can then still be found by revokeDevice.
// The leading 16 of the digest's 32 bytes are used.
Uuid TrustedDeviceStore::legacyDeviceID(std::string_view token) {
    const Sha256Digest digest = sha256(token);
    Uuid::Bytes bytes{};
    std::copy_n(digest.begin(), bytes.size(), bytes.begin());
    return Uuid(bytes);
}

std::string TrustedDeviceStore::sanitizedDeviceName(const std::optional<std::string>& name) {
    return DeviceNameText::sanitized(name);
}

// These records share one name and one creation time, so sorting leaves them in the order they
// were stored, which starts out as the set's token order. The last-seen time and controller
// identifier stay empty until markSeen or a new pairing fills them.
std::vector<TrustedDeviceRecord> TrustedDeviceStore::migratedRecords(
    const std::set<std::string>& tokens) {
    std::vector<TrustedDeviceRecord> migrated;
    migrated.reserve(tokens.size());
    for (const std::string& token : tokens) {
        migrated.push_back(
            TrustedDeviceRecord{legacyDeviceID(token), std::string(migratedDeviceName),
                                WallInstant::distantPast(), std::nullopt, token, std::nullopt});
    }
    return migrated;
}

void TrustedDeviceStore::removeLegacyToken(const std::string& token,
                                           const std::string& service) const {
    StoreRead<std::set<std::string>> stored = readLegacyTokens(service);
    if (!stored.isReadable()) {
        return;
    }
    std::set<std::string> tokens = std::move(stored).value();
    // A list without the token is left unwritten.
    if (tokens.erase(token) == 0) {
        return;
    }
    // The last token takes the whole item with it, rather than leaving an empty array in the
    // store.
    if (tokens.empty()) {
        items_->deleteItem(service, names_.legacyTokensAccount);
        return;
    }
    if (const std::optional<Bytes> data = TrustedDeviceCodec::encodeTokenSet(tokens)) {
        items_->updateData(*data, service, names_.legacyTokensAccount);
    }
}

namespace {

/// An item's decoded content: empty when the item is absent or does not decode (the next write
/// replaces it), unreadable when the secret store could not be read.
template <typename T, typename Decode>
StoreRead<T> decodedItem(SecretItemRead read, Decode decode) {
    if (read.isUnreadable()) {
        return StoreRead<T>::unreadable();
    }
    if (read.isAbsent()) {
        return StoreRead<T>::found(T{});
    }
    // Decoding has to come before the erasure, which works on the same bytes.
    auto decoded = decode(read.data()).value_or(T{});
    eraseSecret(read.data());  // the stored text holds every token; the decoded list is kept
    return StoreRead<T>::found(std::move(decoded));
}

}  // namespace

// Pairs the list with whether a change may write over the item. Absent gives an empty list that
// may be replaced; unreadable and oversized items may not be; for the rest salvagedRecordsItem
// decides.
TrustedDeviceStore::RecordsItem TrustedDeviceStore::readRecordsItem() const {
    SecretItemRead read = items_->readData(names_.service, names_.recordsAccount);
    if (read.isUnreadable()) {
        return {StoreRead<std::vector<TrustedDeviceRecord>>::unreadable(), false};
    }
    if (read.isAbsent()) {
        return {StoreRead<std::vector<TrustedDeviceRecord>>::found({}), true};
    }
    // An oversized item is not decoded at all. It shows as an empty list, but the false flag makes
    // loadRecordsForChange refuse, so a new pairing cannot write over what is stored.
    if (read.data().size() > maximumRecordsItemBytes) {
        const std::size_t size = read.data().size();
        eraseSecret(read.data());
        reportDamage("the item holds " + std::to_string(size) +
                         " bytes, more than the receiver ever writes (" +
                         std::to_string(maximumRecordsItemBytes) + ")",
                     std::nullopt);
        return {StoreRead<std::vector<TrustedDeviceRecord>>::found({}), false};
    }
    RecordsItem item = salvagedRecordsItem(read.data());
    eraseSecret(read.data());  // the stored text holds every token; the decoded list is kept
    return item;
}

// Does not rewrite a damaged item: it stays as stored, and is reported again at each read, until a
// later change writes the list.
TrustedDeviceStore::RecordsItem TrustedDeviceStore::salvagedRecordsItem(const Bytes& data) const {
    TrustedDeviceCodec::RecordsSalvage salvage = TrustedDeviceCodec::salvageRecords(data);
    auto list = StoreRead<std::vector<TrustedDeviceRecord>>::found(std::move(salvage.entries));
    if (salvage.isWhole()) {
        return {std::move(list), true};
    }
    // The records that decode are shown and kept; the others leave the list only once their
    // bytes are safe beside it.
    std::optional<std::string> copy =
        DamagedItemCopy::keep(*items_, names_.service, names_.recordsAccount, data);
    // Without a copy the item must not be replaced: the entries that decoded are still listed, but
    // migration is skipped and changes are refused.
    const bool copied = copy.has_value();
    reportDamage(std::move(salvage.problem), std::move(copy));
    return {std::move(list), copied};
}

void TrustedDeviceStore::reportDamage(std::string problem,
                                      std::optional<std::string> copyAccount) const {
    if (damageHandler_) {
        damageHandler_(DamagedItemReport{DamagedItemReport::Item::trustedDevices,
                                         std::move(problem), std::move(copyAccount)});
    }
}

// Replaces the whole item with the given list. lastWriteProblem_ is cleared on success and holds
// the reason after a failure.
bool TrustedDeviceStore::writeRecords(const std::vector<TrustedDeviceRecord>& records) const {
    std::optional<Bytes> data = TrustedDeviceCodec::encodeRecords(records);
    if (!data) {
        lastWriteProblem_ = "the trusted devices could not be encoded";
        return false;
    }
    bool written = false;
    // The same limit as in readRecordsItem, and exactly the maximum passes in both, so a list
    // written here is not refused for its size when read back.
    if (data->size() > maximumRecordsItemBytes) {
        lastWriteProblem_ = "the list of trusted devices would pass " +
                            std::to_string(maximumRecordsItemBytes) + " bytes";
    } else if (items_->writeData(*data, names_.service, names_.recordsAccount)) {
        lastWriteProblem_.clear();
        written = true;
    } else {
        const std::string failure = items_->lastFailure();
        lastWriteProblem_ = failure.empty() ? "the secret store refused the write" : failure;
    }
    // Reached whether the write was refused for size, failed or succeeded, so the encoded tokens
    // are wiped in all three cases.
    eraseSecret(*data);
    return written;
}

bool TrustedDeviceStore::writeRecordsOrRollBack(
    const std::vector<TrustedDeviceRecord>& records,
    const std::vector<TrustedDeviceRecord>& previous) const {
    if (writeRecords(records)) {
        return true;
    }
    // A keyring that dies mid-call may have stored what it then failed to confirm: a record
    // whose token the controller never receives. The list as it was is put back; a write that
    // never landed makes this a no-op. The first failure's reason is the one kept.
    const std::string problem = lastWriteProblem_;
    // When putting the list back fails too, both lists are remembered, so that a later read can
    // recognise the failed write and finish the job.
    if (!putBack(previous)) {
        pendingRollBack_ = PendingRollBack{records, previous};
    }
    // putBack may go through writeRecords, which clears or replaces the reason, so the first one
    // is restored.
    lastWriteProblem_ = problem;
    return false;
}

// An empty list is put back by deleting the item, which a read then treats as absent and so as an
// empty list.
bool TrustedDeviceStore::putBack(const std::vector<TrustedDeviceRecord>& previous) const {
    return previous.empty() ? items_->deleteItem(names_.service, names_.recordsAccount)
                            : writeRecords(previous);
}

// With previous [A] and a failed write [A, N], a stored [A, N] is put back to [A]. A stored [A],
// or [A, M], is left alone and the pending roll back is dropped.
void TrustedDeviceStore::finishRollBack(std::vector<TrustedDeviceRecord>& stored) const {
    if (!pendingRollBack_) {
        return;
    }
    // Takes its lists by value, so sorting them for an order-independent comparison leaves stored
    // and the pending lists unchanged.
    const auto sameRecords = [](std::vector<TrustedDeviceRecord> a,
                                std::vector<TrustedDeviceRecord> b) {
        sortNewestFirst(a);
        sortNewestFirst(b);
        return a == b;
    };
    if (sameRecords(stored, pendingRollBack_->failedWrite)) {
        // The failed write landed: its record holds a token no controller received.
        if (!putBack(pendingRollBack_->previous)) {
            return;  // tried again at the next read
        }
        // The caller goes on with the list as put back; it has to be copied out before the reset
        // below destroys it.
        stored = pendingRollBack_->previous;
    }
    // Anything else stored is what the store holds now, whoever wrote it.
    pendingRollBack_.reset();
}

StoreRead<std::set<std::string>> TrustedDeviceStore::readLegacyTokens(
    const std::string& service) const {
    return decodedItem<std::set<std::string>>(items_->readData(service, names_.legacyTokensAccount),
                                              TrustedDeviceCodec::decodeTokenSet);
}

StoreRead<std::set<std::string>> TrustedDeviceStore::legacyTokens() const {
    StoreRead<std::set<std::string>> tokens = readLegacyTokens(names_.service);
    StoreRead<std::set<std::string>> older = readLegacyTokens(names_.legacyService);
    // One unreadable list makes the result unreadable. Migration deletes both lists, so going on
    // with only one of them could lose tokens that were never read.
    if (!tokens.isReadable() || !older.isReadable()) {
        return StoreRead<std::set<std::string>>::unreadable();
    }
    std::set<std::string> all = std::move(tokens).value();
    // A token in both lists is kept once.
    all.merge(std::move(older).value());
    return StoreRead<std::set<std::string>>::found(std::move(all));
}

}  // namespace nimbletrace
