/*
 * Escapes control characters and bytes outside valid UTF-8 before text reaches a terminal, and
 * tests whether text is UTF-8. Both walk the text one character at a time with DecodeUtf8.
 */
#include "leveltool/terminal_text.h"

#include "core/text/text.h"

namespace trovik::leveltool {

namespace {

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

void AppendEscaped(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
}

} // namespace

std::string EscapedForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(text, at, c);
        // A length of 0 marks invalid UTF-8: one byte is escaped and the walk resumes at the next,
        // so three bad bytes give three \xNN; ESC gives \x1b.
        if (length == 0 || IsControl(c)) {
            AppendEscaped(out, text.substr(at, length == 0 ? 1 : length));
            at += length == 0 ? 1 : length;
            continue;
        }
        out.append(text, at, length);
        at += length;
    }
    return out;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(text, at, c);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

} // namespace trovik::leveltool
