#include "core/text/text.h"

#include <algorithm>
#include <string_view>

namespace trovik {

namespace {

// By hand, from a table generated out of Debian's unicode-data
// (scripts/make_lower_case_table.py): ICU's u_tolower does the same, but
// would load a library of tens of megabytes at every start for the caption
// of an error box.
struct LowerCaseRun {
    char32_t first;
    char32_t last;
    char32_t stride;
    std::int32_t delta;
};

#include "core/text/lower_case_table.inc"

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

char32_t LowerCase(char32_t c) {
    const auto* run =
        std::lower_bound(std::begin(kLowerCaseRuns), std::end(kLowerCaseRuns), c,
                         [](const LowerCaseRun& r, char32_t v) { return r.last < v; });
    if (run == std::end(kLowerCaseRuns) || c < run->first || (c - run->first) % run->stride != 0)
        return c;
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + run->delta);
}

Text LowerCase(const Text& text) {
    Text result = text;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (IsHighSurrogate(result[i]) && i + 1 < result.size() && IsLowSurrogate(result[i + 1])) {
            const char32_t c = 0x10000 + ((char32_t(result[i]) - 0xD800) << 10) +
                               (char32_t(result[i + 1]) - 0xDC00);
            // The table keeps every character in its plane, so the pair stays a pair.
            const char32_t lower = LowerCase(c) - 0x10000;
            result[i] = static_cast<char16_t>(0xD800 + (lower >> 10));
            result[i + 1] = static_cast<char16_t>(0xDC00 + (lower & 0x3FF));
            ++i;
        } else {
            result[i] = static_cast<char16_t>(LowerCase(char32_t(result[i])));
        }
    }
    return result;
}

std::string_view LowerCaseUnicodeVersion() {
    return kLowerCaseUnicodeVersion;
}

std::size_t FirstCharacterLength(const Text& text) {
    if (text.empty()) return 0;
    return text.size() >= 2 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1]) ? 2 : 1;
}

} // namespace trovik
