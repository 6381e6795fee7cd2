/*
 * Builds search keys from names and finds characters a name may not hold, using ICU. SearchKey
 * converts to UTF-16, folds case, decomposes, drops marks and hidden characters while collapsing
 * spaces, and converts back. The conversions share Filled for their buffers, and Hidden tells both
 * public functions what counts as invisible. A failed conversion throws std::runtime_error.
 */
#include "protocol/TextKey.hpp"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <stdexcept>

namespace protocol {
namespace {

// Runs an ICU conversion that fills a buffer, growing the buffer once when ICU asks for more.
template <typename Out, typename Convert>
Out Filled(Convert convert) {
    // On overflow ICU still returns the full length, which sizes the second try. Text that exactly
    // fills the buffer only raises a warning, so no room for a terminator is needed.
    Out out(32, typename Out::value_type{});
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = convert(out.data(), int32_t(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(std::size_t(length));
        // ICU functions return at once when handed a failed status, so it must be cleared before
        // the retry.
        status = U_ZERO_ERROR;
        length = convert(out.data(), int32_t(out.size()), &status);
    }
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("text conversion: ") + u_errorName(status));
    out.resize(std::size_t(length));
    return out;
}

std::u16string Utf16(std::string_view text) {
    return Filled<std::u16string>([&](UChar* to, int32_t room, UErrorCode* status) {
        int32_t length = 0;
        // Malformed UTF-8 becomes U+FFFD here instead of failing.
        u_strFromUTF8WithSub(to, room, &length, text.data(), int32_t(text.size()), 0xfffd, nullptr,
                             status);
        return length;
    });
}

std::string Utf8(const std::u16string& text) {
    return Filled<std::string>([&](char* to, int32_t room, UErrorCode* status) {
        int32_t length = 0;
        u_strToUTF8(to, room, &length, text.data(), int32_t(text.size()), status);
        return length;
    });
}

std::u16string FoldCase(const std::u16string& text) {
    return Filled<std::u16string>([&](UChar* to, int32_t room, UErrorCode* status) {
        return u_strFoldCase(to, room, text.data(), int32_t(text.size()), U_FOLD_CASE_DEFAULT,
                             status);
    });
}

std::u16string Decomposed(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    // NFKD splits an accented letter into letter and mark, which lets SearchKey drop the mark. The
    // instance belongs to ICU and must not be closed.
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status)) throw std::runtime_error("no NFKD normalizer");
    return Filled<std::u16string>([&](UChar* to, int32_t room, UErrorCode* status) {
        return unorm2_normalize(nfkd, text.data(), int32_t(text.size()), to, room, status);
    });
}

bool Hidden(UChar32 c) {
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:  // zero-width spaces and joiners, direction marks and overrides
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<char32_t> FirstHiddenCharacter(std::string_view text) {
    int32_t at = 0;
    const auto length = int32_t(text.size());
    while (at < length) {
        UChar32 c;
        U8_NEXT(text.data(), at, length, c);
        // U8_NEXT gives a negative value for malformed bytes, which are reported as U+FFFD.
        if (c < 0 || Hidden(c)) return c < 0 ? 0xfffd : char32_t(c);
    }
    return std::nullopt;
}

std::string SearchKey(std::string_view text) {
    // Folded before decomposing: a fold can itself leave marks behind ("İ" folds to i and a dot).
    const std::u16string decomposed = Decomposed(FoldCase(Utf16(text)));
    std::u16string key;
    bool space = false;
    for (int32_t at = 0; at < int32_t(decomposed.size());) {
        UChar32 c;
        U16_NEXT(decomposed.data(), at, int32_t(decomposed.size()), c);
        // Tabs and line breaks are control characters, so they vanish here before the white-space
        // test: "a\tb" gives "ab".
        if (u_charType(c) == U_NON_SPACING_MARK || Hidden(c)) continue;
        if (u_isUWhiteSpace(c)) {
            // A space is only remembered, and written once another character follows. With the
            // empty-key test this trims both ends, so "  Ana  Li " becomes "ana li".
            space = !key.empty();
            continue;
        }
        if (space) key += u' ';
        space = false;
        // A character beyond U+FFFF takes two UTF-16 units, the most the unchecked append writes.
        UChar units[2];
        int32_t n = 0;
        U16_APPEND_UNSAFE(units, n, c);
        key.append(units, std::size_t(n));
    }
    return Utf8(key);
}

}  // namespace protocol
