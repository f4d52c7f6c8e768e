/*
 * Gives 16-bit Text the helpers of a 1-based string dialect, where positions start at 1 and 0
 * means not found; InStr searches what Mid keeps. Beside them are blank trimming, 32-bit integer
 * parsing and printing, and UTF-8 to UTF-16 conversion both ways, FromUtf8 reading each sequence
 * through DecodeUtf8; ill-formed input becomes U+FFFD in both directions.
 */
#include "core/text/text.h"

#include <algorithm>

namespace trovik {

// A start below 1 counts from the first unit and the length is cut to what remains: "abcdef" from
// 5 for 10 gives count min(10, 6 - 5 + 1) = 2, so "ef".
Text Mid(const Text& source, std::int64_t start, std::int64_t length) {
    const auto size = static_cast<std::int64_t>(source.size());
    if (start < 1) start = 1;
    if (start > size || length <= 0) return {};
    const std::int64_t count = std::min(length, size - start + 1);
    return source.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

std::int32_t InStr(std::int32_t start, const Text& source, const Text& toFind) {
    const Text part = Mid(source, start, static_cast<std::int64_t>(source.size()));
    // A start past the end leaves part empty, and an empty search text is never found; both give
    // 0.
    if (part.empty() || toFind.empty()) return 0;
    const auto at = part.find(toFind);
    return at == Text::npos ? 0 : static_cast<std::int32_t>(at + 1);
}

// A count at least the size gives the whole text; otherwise the last units: "abcdef" with 2 starts
// at 6 - 2 = 4, giving "ef".
Text Right(const Text& source, std::int32_t lengths) {
    if (lengths <= 0) return {};
    if (static_cast<std::size_t>(lengths) >= source.size()) return source;
    return source.substr(source.size() - static_cast<std::size_t>(lengths));
}

std::int32_t PosFrom(const Text& toFind, const Text& source, std::int64_t from) {
    const auto size = static_cast<std::int64_t>(source.size());
    const auto findSize = static_cast<std::int64_t>(toFind.size());
    // Gives 0 before searching when fewer units than toFind remain: "bc" in "abcabc" from 5 leaves
    // 2 and is found at index 4, giving 5; from 6 leaves 1, giving 0.
    if (from < 1 || toFind.empty() || source.empty() || size - (from - 1) < findSize) return 0;
    const auto at = source.find(toFind, static_cast<std::size_t>(from - 1));
    return at == Text::npos ? 0 : static_cast<std::int32_t>(at + 1);
}

Text Trim(const Text& source) {
    return Text(TrimmedPart(source));
}

std::u16string_view TrimmedPart(std::u16string_view source) {
    // Every unit up to U+0020 counts as blank, tabs and line breaks included; the result is a view
    // into source, which Trim copies out.
    std::size_t first = 0;
    std::size_t last = source.size();
    while (first < last && source[first] <= u' ')
        ++first;
    while (last > first && source[last - 1] <= u' ')
        --last;
    return source.substr(first, last - first);
}

namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

} // namespace

// By hand: no standard conversion reads 16-bit text with these forms
// (leading blanks, "$", "x" and "0x" for hexadecimal) and these limits.
bool TryStrToInt(std::u16string_view text, std::int32_t& value) {
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size && text[i] == u' ')
        ++i;

    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    // "$", "x" or "X" alone, or "0x" and "0X", mark hexadecimal; a lone "0" has no second unit and
    // stays decimal.
    bool hex = false;
    if (i < size && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < size && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }

    if (i == size) return false; // no digit at all
    std::uint64_t magnitude = 0;
    if (hex) {
        for (; i < size; ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0) return false;
            magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
            // Hexadecimal takes any 32-bit pattern, so "$FFFFFFFF" becomes -1, and a minus negates
            // modulo 2^32: "-$10" is -16.
            if (magnitude > 0xFFFFFFFFu) return false;
        }
        auto bits = static_cast<std::uint32_t>(magnitude);
        if (negative) bits = 0u - bits;
        value = static_cast<std::int32_t>(bits);
        return true;
    }

    // One past the largest positive value is let through for a negative number only: "-2147483648"
    // gives 0u - 2147483648u, the bits of the smallest int32, while "2147483648" is rejected
    // below.
    constexpr std::uint64_t limit = 2147483648u; // one past the largest positive value
    for (; i < size; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - u'0');
        if (magnitude > limit) return false;
    }
    if (negative) {
        value = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(magnitude));
        return true;
    }
    if (magnitude == limit) return false;
    value = static_cast<std::int32_t>(magnitude);
    return true;
}

Text IntToStr(std::int32_t value) {
    Text digits;
    // Unsigned negation also covers the smallest int32. Digits come out lowest first and the minus
    // last, then all are reversed: -120 builds "021-" and gives "-120"; the do loop gives "0" for
    // 0.
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) magnitude = 0u - magnitude;
    do {
        digits.push_back(static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits.push_back(u'-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// By hand: each byte that starts no valid sequence must become one U+FFFD
// (so that a font row keeps one pixel per byte); iconv stops at such a byte,
// and ICU replaces a whole ill-formed sequence at once.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t at, char32_t& codePoint) {
    // Returns the sequence length, or 0 when the byte at `at` starts no valid sequence; `at` must
    // be inside bytes.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t minimum = 0;
    // Leads 0x80..0xC1 (continuation bytes and overlong two-byte leads) and 0xF5..0xFF fall to the
    // last branch and give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - at < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(at + k);
        if ((next & 0xC0u) != 0x80u) return 0;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    // Overlong forms, values past U+10FFFF and surrogates are rejected: E0 80 80 decodes to 0,
    // below 0x800, and ED A0 80 to U+D800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

Text FromUtf8(std::string_view bytes) {
    // Never more units than bytes: one per ASCII or invalid byte, one per
    // two- or three-byte sequence, two per four-byte one.
    Text text(bytes.size(), u'\0');
    char16_t* out = text.data();
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A run of ASCII, the usual text, is widened as it is.
        while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80)
            *out++ = static_cast<char16_t>(bytes[at++]);
        if (at == bytes.size()) break;
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(bytes, at, codePoint);
        // An invalid byte becomes one U+FFFD and only that byte is consumed, so the next is tried
        // again: C3 41 gives U+FFFD then "A".
        if (length == 0) {
            *out++ = u'\uFFFD';
            ++at;
            continue;
        }
        at += length;
        if (codePoint < 0x10000) {
            *out++ = static_cast<char16_t>(codePoint);
        } else {
            // Above U+FFFF the value is split into a surrogate pair: U+1F600 less 0x10000 is
            // 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            codePoint -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FFu));
        }
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

std::string ToUtf8(const Text& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A run of ASCII, the usual text, is copied as it is.
        const std::size_t run = i;
        while (i < text.size() && text[i] < 0x80)
            ++i;
        const std::size_t done = bytes.size();
        bytes.resize(done + (i - run));
        for (std::size_t k = run; k < i; ++k)
            bytes[done + (k - run)] = static_cast<char>(text[k]);
        if (i == text.size()) break;
        char32_t codePoint = text[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < text.size() &&
            text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            // A surrogate without its partner is written as U+FFFD, the three bytes EF BF BD.
            codePoint = 0xFFFD;
        }
        if (codePoint < 0x80) {
            bytes.push_back(static_cast<char>(codePoint));
        } else if (codePoint < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            bytes.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
    }
    return bytes;
}

} // namespace trovik
