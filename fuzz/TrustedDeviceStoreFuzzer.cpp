// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// A trusted device store over in-memory secret items whose contents come from the input: the
// records item, the revoked list and the two legacy token lists. The rest of the input drives
// records(), acceptedTokens(), activeRevokedTokens(now), lookups, registerDevice and markSeen
// with input-derived names (not necessarily UTF-8), tokens and controller identifiers, the two
// revocations, clock changes and failing secret item operations.
//
// Invariants: nothing crashes or throws; records() is sorted newest first, equal creation times
// by composed name; a cleaned name is 1 to 64 user-perceived characters of valid UTF-8 without
// control or format characters and without leading white space; whatever the store writes
// decodes and encodes back to the same bytes; legacy items are never created; a registered or
// seen record reads back as returned; a successful revocation leaves its tokens unaccepted.
//
// Input layout: the first four fields, separated by NUL bytes, are the contents of the records
// item, the revoked list, the legacy list under the store's service and the one under the legacy
// service (an empty field: no item). What follows feeds a FuzzedDataProvider: control values
// from its end, strings from its front. fuzz/seed_corpus.py writes seeds in this layout.

#include <fuzzer/FuzzedDataProvider.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInvariant.hpp"
#include "core/trust/DamagedItemCopy.hpp"
#include "core/trust/DeviceNameText.hpp"
#include "core/trust/TrustedDeviceCodec.hpp"
#include "core/trust/TrustedDeviceStore.hpp"
#include "support/InMemorySecretItemAccess.hpp"

namespace nimbletrace {
namespace {

using fuzzing::require;
using testing::InMemorySecretItemAccess;

// Positions carry the meaning here: field i from splitItemFields is stored at addresses[i] in
// putItems, so a change to the count or order has to be made in both places and in the seeds.
constexpr std::size_t itemFieldCount = 4;
// These three are upper bounds in bytes for the strings drawn from the input. 512 bytes of ASCII
// give a name far over the 64-character cut, and 48 leaves room for text longer than a
// 36-character UUID.
constexpr std::size_t longestToken = 64;
constexpr std::size_t longestName = 512;
constexpr std::size_t longestControllerID = 48;
/// Instants are drawn in quarter seconds within about 3,000 years either side of the reference
/// date, which takes in the distant past of migrated records.
constexpr std::int64_t farthestQuarterSecond = 400'000'000'000;
// A power of two, so a whole number of quarters is exact in a double. The checks can therefore
// compare instants with == instead of a tolerance.
constexpr double quarterSecond = 0.25;

// ConsumeEnum needs contiguous values from 0 and kMaxValue equal to the last one. It takes a byte
// modulo 10 here, so 13 gives 3, lookUp. Adding or moving an enumerator changes what existing
// inputs do.
enum class Operation {
    readRecords,
    readAcceptedTokens,
    readActiveRevokedTokens,
    lookUp,
    registerDevice,
    markSeen,
    revokeDevice,
    revokeAllDevices,
    setClock,
    toggleFailure,
    kMaxValue = toggleFailure
};

// The two UUID forms differ in letter case alone, which exercises the canonical lowercase form;
// arbitraryText mostly exercises text that does not parse.
enum class ControllerIDForm {
    none,
    uppercaseUuid,
    lowercaseUuid,
    anotherRecordsID,
    arbitraryText,
    kMaxValue = arbitraryText
};

/// Forwards to the in-memory items and checks every write as it happens: it must decode, encode
/// back to the same bytes, and never create a legacy item.
class CheckedSecretItemAccess : public SecretItemAccess {
  public:
    // Keeps a reference, so the names must outlive this object; StoreHarness declares names_
    // before items_ for that reason.
    explicit CheckedSecretItemAccess(const TrustedDeviceStoreNames& names) : names_(names) {}

    // Reads are passed on unchecked: the items may hold arbitrary bytes from the input, and the
    // store has to cope with them.
    SecretItemRead readData(const std::string& service, const std::string& account) override {
        return items.readData(service, account);
    }

    // The checks run before the write is forwarded, so the bytes are examined even when the
    // in-memory items are set to fail the operation.
    bool writeData(const Bytes& data, const std::string& service,
                   const std::string& account) override {
        require(account != names_.legacyTokensAccount, "legacy items are never created");
        require(service == names_.service, "nothing is written under the legacy service");
        checkReadsBack(data, account);
        return items.writeData(data, service, account);
    }

    // Unlike writeData, this accepts the legacy account and either service, because an existing
    // legacy list may be reduced in place.
    void updateData(const Bytes& data, const std::string& service,
                    const std::string& account) override {
        checkReadsBack(data, account);
        items.updateData(data, service, account);
    }

    bool deleteItem(const std::string& service, const std::string& account) override {
        return items.deleteItem(service, account);
    }

    // Public so that the harness can put contents, read them back and switch failures on without
    // passing through the checks above.
    InMemorySecretItemAccess items;
    /// Size of the revoked list the store last wrote.
    std::optional<std::size_t> lastRevokedListSize;

  private:
    /// The copy kept beside an item that could not be decoded (DamagedItemCopy).
    static bool isDamageCopyOf(const std::string& account, const std::string& original) {
        return account.starts_with(original + std::string(DamagedItemCopy::suffix));
    }

    /// The account of the item that `account` keeps a damaged copy of, or nothing.
    const std::string* copiedAccount(const std::string& account) const {
        for (const std::string* original : {&names_.recordsAccount, &names_.revokedTokensAccount}) {
            if (isDamageCopyOf(account, *original)) {
                return original;
            }
        }
        return nullptr;
    }

    void checkReadsBack(const Bytes& data, const std::string& account) {
        if (account == names_.recordsAccount) {
            const auto records = TrustedDeviceCodec::decodeRecords(data);
            require(records.has_value(), "written records decode");
            require(TrustedDeviceCodec::encodeRecords(*records) == data,
                    "written records read back equal");
        } else if (account == names_.revokedTokensAccount) {
            const auto entries = TrustedDeviceCodec::decodeRevokedTokens(data);
            require(entries.has_value(), "a written revoked list decodes");
            require(TrustedDeviceCodec::encodeRevokedTokens(*entries) == data,
                    "a written revoked list reads back equal");
            require(std::is_sorted(
                        entries->begin(), entries->end(),
                        [](const auto& a, const auto& b) { return a.expiresAt > b.expiresAt; }),
                    "a written revoked list is sorted latest expiry first");
            lastRevokedListSize = entries->size();
        } else if (account == names_.legacyTokensAccount) {
            const auto tokens = TrustedDeviceCodec::decodeTokenSet(data);
            require(tokens.has_value(), "a reduced legacy list decodes");
            require(TrustedDeviceCodec::encodeTokenSet(*tokens) == data,
                    "a reduced legacy list reads back equal");
        } else if (const std::string* copied = copiedAccount(account)) {
            const auto original = items.readData(names_.service, *copied);
            require(original.isFound() && original.data() == data,
                    "a damaged item's copy holds the item's bytes as they are");
        } else {
            require(false, "the store writes only its own items");
        }
    }

    const TrustedDeviceStoreNames& names_;
};

// Counts grapheme clusters, not code units: "e", a combining acute accent and "x" are three code
// units but give 2. Empty text gives 0. The root locale keeps the result independent of the host's
// settings.
std::size_t graphemeCount(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    require(U_SUCCESS(status), "ICU segments characters");
    breaks->setText(text);
    std::size_t count = 0;
    // first() stands at offset 0, and each next() moves to the end of one cluster, so the number
    // of moves before DONE is the number of clusters.
    for (breaks->first(); breaks->next() != icu::BreakIterator::DONE;) {
        ++count;
    }
    return count;
}

bool isWhitespace(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

void checkCleanedName(const std::string& name) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    std::string again;
    text.toUTF8String(again);
    // fromUTF8 replaces ill-formed bytes with U+FFFD, so invalid input does not survive the round
    // trip: the byte FF comes back as EF BF BD.
    require(again == name, "a cleaned name is valid UTF-8");
    const std::size_t characters = graphemeCount(text);
    // The lower bound also guards the code below, which reads the first and last characters and
    // needs the text not to be empty.
    require(characters >= 1 && characters <= DeviceNameText::maximumDeviceNameLength,
            "a cleaned name is 1 to 64 characters");
    // Steps by code point, so a surrogate pair is classified once as a whole character and not as
    // two halves.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const auto type = static_cast<UCharCategory>(u_charType(text.char32At(i)));
        require(type != U_CONTROL_CHAR && type != U_FORMAT_CHAR,
                "a cleaned name has no control or format characters");
    }
    require(!isWhitespace(text.char32At(0)), "a cleaned name does not start with white space");
    // A cut at 64 characters may fall just after a space: 63 letters, a space and more text leave
    // a name that ends with the space. Trailing white space is therefore refused only for shorter
    // names.
    const bool cutShort = characters == DeviceNameText::maximumDeviceNameLength;
    require(cutShort || !isWhitespace(text.char32At(text.moveIndex32(text.length(), -1))),
            "a name shorter than the cut does not end with white space");
}

// Comparing neighbours is enough to establish the order of the whole list; an empty or
// single-record list passes. Names are compared in composed form, so two spellings of the same
// accented letter count as equal.
void checkSorted(const std::vector<TrustedDeviceRecord>& records) {
    for (std::size_t i = 1; i < records.size(); ++i) {
        const TrustedDeviceRecord& earlier = records[i - 1];
        const TrustedDeviceRecord& later = records[i];
        require(earlier.createdAt >= later.createdAt, "records are newest first");
        if (earlier.createdAt == later.createdAt) {
            require(DeviceNameText::composedScalars(earlier.name) <=
                        DeviceNameText::composedScalars(later.name),
                    "records created together are in name order");
        }
    }
}

bool contains(const std::vector<TrustedDeviceRecord>& records, const TrustedDeviceRecord& record) {
    return std::find(records.begin(), records.end(), record) != records.end();
}

// The form expected in a new record: lowercase if the text parses as a UUID, otherwise none, so
// arbitrary text is expected to leave the record without an identifier.
std::optional<std::string> canonicalControllerID(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const auto parsed = Uuid::parse(*text);
    return parsed ? std::optional<std::string>(parsed->lowercaseText()) : std::nullopt;
}

/// The store under test, its items and the input's script.
class StoreHarness {
  public:
    // The lambdas capture this and read clock_ when called, so a later clock change reaches the
    // store. The harness must therefore stay at one address while the store lives.
    explicit StoreHarness(FuzzedDataProvider& input)
        : input_(input),
          store_(
              items_, names_, [this] { return clock_; },
              [this]() -> std::optional<Uuid> { return nextDeviceID(); }) {}

    void putItems(const std::array<std::string_view, itemFieldCount>& fields) {
        const std::array<std::pair<const std::string*, const std::string*>, itemFieldCount>
            addresses = {{{&names_.service, &names_.recordsAccount},
                          {&names_.service, &names_.revokedTokensAccount},
                          {&names_.service, &names_.legacyTokensAccount},
                          {&names_.legacyService, &names_.legacyTokensAccount}}};
        for (std::size_t i = 0; i < itemFieldCount; ++i) {
            // An empty field leaves the item absent, which is a different case from an item with
            // no bytes.
            if (!fields[i].empty()) {
                // Put straight into the inner items: through CheckedSecretItemAccess, corrupt
                // contents and legacy items would fail the write checks.
                items_.items.put(*addresses[i].first, *addresses[i].second,
                                 Bytes(fields[i].begin(), fields[i].end()));
            }
        }
    }

    void run(Operation operation) {
        // Without this, checkRevokedListCapped could judge a list written by an earlier operation.
        items_.lastRevokedListSize.reset();
        switch (operation) {
            case Operation::readRecords:
                checkSorted(store_.records());
                break;
            case Operation::readAcceptedTokens:
                // The result is not examined; this exercises the read and whatever writes it
                // causes, which items_ checks.
                store_.acceptedTokens();
                break;
            case Operation::readActiveRevokedTokens:
                readActiveRevokedTokens();
                break;
            case Operation::lookUp:
                lookUp();
                break;
            case Operation::registerDevice:
                registerDevice();
                break;
            case Operation::markSeen:
                markSeen();
                break;
            case Operation::revokeDevice:
                revokeDevice();
                break;
            case Operation::revokeAllDevices:
                revokeAllDevices();
                break;
            case Operation::setClock:
                clock_ = instant();
                break;
            case Operation::toggleFailure:
                toggleFailure();
                break;
        }
    }

  private:
    using ItemOperation = InMemorySecretItemAccess::Operation;

    // A draw of 6 gives 1.5 seconds and -6 gives -1.5. Once the input runs out the provider
    // returns the lower bound, so the instant is then the earliest one. Successive instants need
    // not increase.
    WallInstant instant() {
        return WallInstant{quarterSecond * static_cast<double>(input_.ConsumeIntegralInRange(
                                               -farthestQuarterSecond, farthestQuarterSecond))};
    }

    std::optional<Uuid> nextDeviceID() {
        Uuid::Bytes bytes{};
        bytes[0] = 0xF0;  // apart from the identifiers that seeds use
        ++issuedDeviceIDs_;
        bytes[15] = static_cast<std::uint8_t>(issuedDeviceIDs_);
        bytes[14] = static_cast<std::uint8_t>(issuedDeviceIDs_ >> 8);
        return Uuid(bytes);
    }

    /// The records as stored, read without going through the store (which may write).
    std::vector<TrustedDeviceRecord> storedRecords() const {
        const auto data = items_.items.contents(names_.service, names_.recordsAccount);
        if (!data) {
            return {};
        }
        // Contents that do not decode count as no records, so the helpers that pick from this list
        // fall back to fresh input.
        return TrustedDeviceCodec::decodeRecords(*data).value_or(
            std::vector<TrustedDeviceRecord>{});
    }

    /// The revoked list as stored, entry by entry as the store reads it.
    TrustedDeviceCodec::RevokedTokensSalvage storedRevokedSalvage() const {
        const auto data = items_.items.contents(names_.service, names_.revokedTokensAccount);
        if (!data) {
            return {};
        }
        return TrustedDeviceCodec::salvageRevokedTokens(*data);
    }

    std::vector<RevokedDeviceTokenRecord> storedRevokedList() const {
        return storedRevokedSalvage().entries;
    }

    /// A token the items already hold (records, legacy lists, revoked list), or a new one.
    std::string token() {
        // Duplicates are kept, so a token held in several items is more likely to be picked. The
        // index drawn below depends on the order of gathering: records, revoked list, then the two
        // legacy lists.
        std::vector<std::string> known;
        for (const auto& record : storedRecords()) {
            known.push_back(record.token);
        }
        for (const auto& entry : storedRevokedList()) {
            known.push_back(entry.token);
        }
        for (const auto* service : {&names_.service, &names_.legacyService}) {
            const auto data = items_.items.contents(*service, names_.legacyTokensAccount);
            const auto tokens = data ? TrustedDeviceCodec::decodeTokenSet(*data) : std::nullopt;
            if (tokens) {
                known.insert(known.end(), tokens->begin(), tokens->end());
            }
        }
        // The choice is read first whatever the state, so that a seed's layout does not hang
        // on what the items hold.
        const bool fresh = input_.ConsumeBool();
        if (fresh || known.empty()) {
            return input_.ConsumeRandomLengthString(longestToken);
        }
        // The fallback above guarantees at least one entry, without which size() - 1 would wrap
        // around.
        return known[input_.ConsumeIntegralInRange<std::size_t>(0, known.size() - 1)];
    }

    // No name and an empty name are distinct cases: markSeen expects the cleaned name for an empty
    // one, but makes no demand on the name when none is given.
    std::optional<std::string> name() {
        if (input_.ConsumeBool()) {
            return std::nullopt;
        }
        return input_.ConsumeRandomLengthString(longestName);
    }

    Uuid uuidFromInput() {
        Uuid::Bytes bytes{};
        // May return fewer than 16 bytes near the end of the input; the remaining bytes stay zero.
        const auto drawn = input_.ConsumeBytes<std::uint8_t>(bytes.size());
        std::copy(drawn.begin(), drawn.end(), bytes.begin());
        return Uuid(bytes);
    }

    std::optional<std::string> controllerID() {
        switch (input_.ConsumeEnum<ControllerIDForm>()) {
            case ControllerIDForm::none:
                return std::nullopt;
            case ControllerIDForm::uppercaseUuid:
                return uuidFromInput().uppercaseText();
            case ControllerIDForm::lowercaseUuid:
                return uuidFromInput().lowercaseText();
            case ControllerIDForm::anotherRecordsID:
                // Draws one bool for each record that has an identifier until one is true, so
                // later records are reached only if earlier ones are passed over. If none is
                // taken, the result is the same as for none.
                for (const auto& record : storedRecords()) {
                    if (record.controllerID && input_.ConsumeBool()) {
                        // Returned in uppercase so that a match depends on the store comparing
                        // identifiers regardless of case. Stored text that does not parse is
                        // replaced by a default Uuid.
                        return Uuid::parse(*record.controllerID).value_or(Uuid{}).uppercaseText();
                    }
                }
                return std::nullopt;
            case ControllerIDForm::arbitraryText:
                return input_.ConsumeRandomLengthString(longestControllerID);
        }
        return std::nullopt;
    }

    Uuid deviceID() {
        const auto records = storedRecords();
        // Read before looking at the records, for the same reason as in token().
        const bool fresh = input_.ConsumeBool();
        if (fresh || records.empty()) {
            return uuidFromInput();
        }
        return records[input_.ConsumeIntegralInRange<std::size_t>(0, records.size() - 1)].id;
    }

    // While an operation is set to fail, a write may be lost or a read come back without data, so
    // checks that compare with the stored state are skipped.
    bool anyFailure() const { return !failing_.empty(); }

    void readActiveRevokedTokens() {
        const WallInstant now = instant();
        const std::set<std::string> active = store_.activeRevokedTokens(now);
        if (anyFailure()) {
            return;
        }
        const auto salvage = storedRevokedSalvage();
        std::set<std::string> stored;
        for (const auto& entry : salvage.entries) {
            // A damaged list is pruned only once a copy of it is kept, which may not be possible.
            require(!salvage.isWhole() || entry.expiresAt > now, "expired entries are pruned");
            if (entry.expiresAt > now) {
                stored.insert(entry.token);
            }
        }
        require(stored == active, "the active tokens are the stored ones");
    }

    void lookUp() {
        // Separate statements fix the order in which token, controller identifier and device
        // identifier are drawn; as arguments of one call their order would be unspecified. The
        // results are not examined.
        store_.recordForToken(token());
        store_.tokenForControllerID(controllerID());
        store_.tokenForDeviceID(deviceID());
    }

    void registerDevice() {
        const std::string newToken = token();
        const std::optional<std::string> newName = name();
        const std::optional<std::string> cid = controllerID();
        const WallInstant now = instant();
        const std::string cleaned = TrustedDeviceStore::sanitizedDeviceName(newName);
        checkCleanedName(cleaned);

        // Read through the store: a legacy token it migrates on the way is no new record.
        std::set<Uuid> earlierIDs;
        for (const auto& record : store_.records()) {
            earlierIDs.insert(record.id);
        }
        const auto registered = store_.registerDevice(newToken, newName, cid, now);
        // Checked before the early return, because a registration that reports failure may already
        // have written the revoked list.
        checkRevokedListCapped();
        if (!registered) {
            return;
        }
        require(registered->token == newToken, "the record holds the registered token");
        // A returned identifier that existed before means an existing record was reused, and then
        // its name, times and controller identifier are not checked here.
        if (!earlierIDs.contains(registered->id)) {
            require(registered->name == cleaned, "a new record holds the cleaned name");
            require(registered->createdAt == now && registered->lastSeenAt == now,
                    "a new record is created and seen now");
            require(registered->controllerID == canonicalControllerID(cid),
                    "a new record holds the canonical controller identifier");
        }
        if (anyFailure()) {
            return;
        }
        const auto records = store_.records();
        checkSorted(records);
        require(contains(records, *registered), "a registered record reads back as returned");
    }

    void markSeen() {
        const std::string seenToken = token();
        const std::optional<std::string> newName = name();
        const WallInstant now = instant();
        if (newName) {
            checkCleanedName(TrustedDeviceStore::sanitizedDeviceName(newName));
        }
        // The other arguments are already drawn, so controllerID() is the only one that reads
        // input during the call and the order stays fixed.
        if (!store_.markSeen(seenToken, newName, controllerID(), now)) {
            return;
        }
        if (anyFailure()) {
            return;
        }
        const auto records = store_.records();
        checkSorted(records);
        // markSeen reports only success, so the record is looked for by its token, the new time
        // and, if a name was given, its cleaned form.
        const bool seen = std::any_of(records.begin(), records.end(), [&](const auto& record) {
            return record.token == seenToken && record.lastSeenAt == now &&
                   (!newName || record.name == TrustedDeviceStore::sanitizedDeviceName(newName));
        });
        require(seen, "a seen record reads back with its new time and name");
    }

    void revokeDevice() {
        const Uuid id = deviceID();
        const bool revoked = store_.revokeDevice(id);
        checkRevokedListCapped();
        if (!revoked || anyFailure()) {
            return;
        }
        for (const auto& record : store_.records()) {
            require(record.id != id, "a revoked device has no record left");
        }
    }

    void revokeAllDevices() {
        // revokeAllDevices takes no instant, so the clock is moved first to run it at times far
        // from the starting value.
        clock_ = instant();
        const bool revoked = store_.revokeAllDevices();
        checkRevokedListCapped();
        // Not relaxed by anyFailure(): a revocation that reports success must hold even while item
        // operations are failing.
        if (revoked) {
            require(store_.acceptedTokens().empty(), "no token is accepted after revoking all");
        }
    }

    // Applies only if the operation wrote the list. readActiveRevokedTokens does not call this,
    // since a list from the input may exceed the cap and still be over it after pruning.
    void checkRevokedListCapped() const {
        if (items_.lastRevokedListSize) {
            require(*items_.lastRevokedListSize <= TrustedDeviceStore::maximumRevokedTokens,
                    "a revocation keeps at most 32 revoked tokens");
        }
    }

    void toggleFailure() {
        // The number is cast straight to the enum, so the range 0 to 3 must follow
        // InMemorySecretItemAccess::Operation if that changes.
        const auto operation = static_cast<ItemOperation>(input_.ConsumeIntegralInRange(0, 3));
        const bool fail = input_.ConsumeBool();
        items_.items.failAll(operation, fail);
        if (fail) {
            // failing_ mirrors the switches set in items_, so both must change together or
            // anyFailure() would relax the wrong checks. Setting the same state twice has no
            // further effect.
            failing_.insert(operation);
        } else {
            failing_.erase(operation);
        }
    }

    FuzzedDataProvider& input_;
    // Members are initialised in declaration order: names_ must precede items_, which refers to
    // it, and store_ comes last because it is given both and its callbacks use clock_ and
    // issuedDeviceIDs_.
    TrustedDeviceStoreNames names_ = TrustedDeviceStoreNames::standard();
    CheckedSecretItemAccess items_{names_};
    WallInstant clock_{800'000'000.0};
    std::uint16_t issuedDeviceIDs_ = 0;
    std::set<ItemOperation> failing_;
    TrustedDeviceStore store_;
};

/// The first four NUL-separated fields; the rest of the input follows them.
std::array<std::string_view, itemFieldCount> splitItemFields(std::string_view& rest) {
    std::array<std::string_view, itemFieldCount> fields{};
    for (auto& field : fields) {
        // "A", NUL, NUL, "B", NUL, "C", NUL, "xyz" gives the fields A, empty, B and C, and leaves
        // xyz as the script. Later NUL bytes belong to the script.
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos) {
            // With too few separators this field takes all that is left, later fields stay empty
            // and the script is empty.
            field = rest;
            rest = {};
            break;
        }
        field = rest.substr(0, end);
        rest.remove_prefix(end + 1);
    }
    return fields;
}

}  // namespace
}  // namespace nimbletrace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbletrace;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    // Shortens rest to the script, so it must run before the provider is built from rest. The
    // fields are views into data and copy nothing.
    const auto fields = splitItemFields(rest);
    FuzzedDataProvider input(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
    // A new harness for each input keeps items, clock and failures from carrying over, so a
    // finding can be reproduced from its input alone.
    StoreHarness harness(input);
    harness.putItems(fields);
    // Every script starts from reading the records, as the service does when it starts.
    harness.run(Operation::readRecords);
    // Choosing an operation uses up at least one byte, so the loop ends. The input may run out
    // inside an operation, which then goes on with the provider's fallback values.
    while (input.remaining_bytes() > 0) {
        harness.run(input.ConsumeEnum<Operation>());
    }
    return 0;
}
