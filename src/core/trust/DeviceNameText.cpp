// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/DeviceNameText.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace nimbletrace {
namespace {

// Works on device names as ICU UTF-16 strings, so both entry points decode UTF-8 first. Cleaning
// is a chain: drop control and format characters, trim the ends, then cut at a grapheme boundary.
// The other path composes a name and lists its scalars as a sort key. Loops over characters step
// by code point, because a plain index could land between the halves of a surrogate pair. When ICU
// cannot supply its segmentation or composition, the text is used by plain scalars instead of
// failing.
bool isControlOrFormat(UChar32 c) {
    const auto type = static_cast<UCharCategory>(u_charType(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

// U+000A to U+000D and U+0085 have the control category, so the category tests alone would miss
// them.
bool isWhitespaceOrNewline(UChar32 c) {
    const auto type = static_cast<UCharCategory>(u_charType(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR ||
           (c >= 0x0A && c <= 0x0D) || c == 0x85;
}

icu::UnicodeString withoutControlCharacters(const icu::UnicodeString& text) {
    icu::UnicodeString kept;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (!isControlOrFormat(c)) {
            kept.append(c);
        }
    }
    return kept;
}

icu::UnicodeString trimmed(const icu::UnicodeString& text) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && isWhitespaceOrNewline(text.char32At(start))) {
        start = text.moveIndex32(start, 1);
    }
    // The end is exclusive, so the character before it is tested. Text of nothing but white space
    // has already brought start up to end and comes out empty.
    while (end > start) {
        const int32_t previous = text.moveIndex32(end, -1);
        if (!isWhitespaceOrNewline(text.char32At(previous))) {
            break;
        }
        end = previous;
    }
    return icu::UnicodeString(text, start, end - start);
}

/// End offset of the first `count` grapheme clusters, or nothing when ICU cannot segment.
std::optional<int32_t> endOfGraphemes(const icu::UnicodeString& text, std::size_t count) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) {
        return std::nullopt;
    }
    breaks->setText(text);
    int32_t end = breaks->first();
    // With fewer than count clusters, end stays on the last boundary, the text's length: "ab" with
    // a count of 64 gives 1, 2, then DONE, so 2.
    for (std::size_t taken = 0; taken < count; ++taken) {
        const int32_t next = breaks->next();
        if (next == icu::BreakIterator::DONE) {
            break;
        }
        end = next;
    }
    return end;
}

icu::UnicodeString firstGraphemes(const icu::UnicodeString& text, std::size_t count) {
    const std::optional<int32_t> end = endOfGraphemes(text, count);
    if (end) {
        return icu::UnicodeString(text, 0, *end);
    }
    // Without segmentation data, scalars are the nearest stand-in for characters.
    return icu::UnicodeString(text, 0, text.moveIndex32(0, static_cast<int32_t>(count)));
}

}  // namespace

std::string DeviceNameText::sanitized(const std::optional<std::string>& name) {
    const icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(name.value_or(""));
    // Controls go first, since one at the end would shield the white space before it: "Pad", a
    // space and U+0007 become "Pad ", then "Pad".
    const icu::UnicodeString cleaned = trimmed(withoutControlCharacters(decoded));
    if (cleaned.isEmpty()) {
        return std::string(defaultDeviceName);
    }
    std::string result;
    firstGraphemes(cleaned, maximumDeviceNameLength).toUTF8String(result);
    return result;
}

// Scalars are used because UTF-16 units sort differently: U+1F600 starts with unit D83D and would
// come before U+FF21, though its scalar is larger. Composition turns "e" plus U+0301 into the
// single U+00E9, so both spellings compare equal.
std::u32string DeviceNameText::composedScalars(std::string_view name) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status) && nfc != nullptr) {
        icu::UnicodeString composed = nfc->normalize(text, status);
        if (U_SUCCESS(status)) {
            text = composed;
        }
    }
    std::u32string scalars;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        scalars.push_back(static_cast<char32_t>(text.char32At(i)));
    }
    return scalars;
}

}  // namespace nimbletrace
