#pragma once

// Text and number rules shared by every reader and writer of the editor.
// Texts are 16-bit strings; positions count from 1.

#include <cstdint>
#include <string>
#include <string_view>

namespace trovik {

using Text = std::u16string;

// At most `length` characters of `source` from position `start` on. A start
// below 1 counts as 1; a start past the end or a length of 0 or below gives "".
Text Mid(const Text& source, std::int64_t start, std::int64_t length);

// Where `toFind` first occurs in the part of `source` from `start` on, counted
// from `start` (1 when it occurs right there); 0 when it does not occur.
std::int32_t InStr(std::int32_t start, const Text& source, const Text& toFind);

// The last `lengths` characters of `source`.
Text Right(const Text& source, std::int32_t lengths);

// Position, counted from the start of `source`, of the first `toFind` at or
// after `from`; 0 when there is none, when `from` is below 1 or either text is empty.
std::int32_t PosFrom(const Text& toFind, const Text& source, std::int64_t from);

// Removes every character of code 32 or below from both ends.
Text Trim(const Text& source);
// As Trim, as a part of `source` rather than a copy: a field may be megabytes long.
std::u16string_view TrimmedPart(std::u16string_view source);

// Text to 32-bit signed integer: leading blanks, one sign, decimal or
// hexadecimal ("$", "x", "X", "0x", "0X"), nothing after the digits.
bool TryStrToInt(std::u16string_view text, std::int32_t& value);

// Decimal digits, "-" before a negative value, no blanks.
Text IntToStr(std::int32_t value);

// 32-bit arithmetic that wraps around instead of overflowing, so that file
// numbers computed from any first sprite number turn back into the same cells.
inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The Unicode simple lower-case mapping (the one-to-one mapping of
// UnicodeData.txt, without the special casings), of one character and of every
// character of a text. In a text a surrogate pair maps as the one character it
// stands for; a lone surrogate stays as it is.
char32_t LowerCase(char32_t c);
Text LowerCase(const Text& text);
// The Unicode version that mapping comes from, such as "15.0.0".
std::string_view LowerCaseUnicodeVersion();

// How many 16-bit units the text's first character takes: 2 for a surrogate
// pair, 0 for an empty text, otherwise 1.
std::size_t FirstCharacterLength(const Text& text);

// The valid UTF-8 sequence at `at`: its length, with its code point in
// `codePoint`; 0 when the byte there does not start one.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t at, char32_t& codePoint);
// UTF-8 bytes to 16-bit text. Each byte that does not start a valid sequence
// becomes one U+FFFD, so the number of characters never exceeds the number of bytes.
Text FromUtf8(std::string_view bytes);
// 16-bit text to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(const Text& text);

} // namespace trovik
