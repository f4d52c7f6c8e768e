/*
 * Covers the text helpers: integer parsing with TryStrToInt and StrToInt and its failure message,
 * IntToStr, the position helpers Mid, InStr, PosFrom and Right, Trim, UTF-8 conversion both ways,
 * LowerCase against the Unicode data, and the FileNumber and SpriteNumber pair. Most tests are
 * tables run under SCOPED_TRACE so that a failing row is named. Positions in these helpers count
 * from 1, and 0 means not found.
 */
#include "core/failure/conversion.h"
#include "core/failure/failure.h"
#include "core/state/editor_state.h"
#include "core/text/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace trovik {
namespace {

// nullopt marks a text that must be refused.
struct IntCase {
    Text text;
    std::optional<std::int32_t> value; // nullopt: the conversion fails
};

TEST(IntegerConversion, AcceptsAndRefusesExactlyTheIntegerTexts) {
    // Accepted: leading spaces only, one sign, decimal, or hexadecimal after $, 0x or x, and any
    // number of leading zeros. Hexadecimal takes 32-bit patterns, so $FFFFFFFF is -1 and $80000000
    // the minimum, while decimal past the int32 range fails. Tabs, trailing spaces and digits of
    // other scripts fail too.
    const IntCase cases[] = {
        {u"65", 65},
        {u"065", 65},
        {u" 65", 65},
        {u"   65", 65},
        {u"+65", 65},
        {u"$41", 65},
        {u"0x41", 65},
        {u"0X41", 65},
        {u"x41", 65},
        {u"X41", 65},
        {u"$ff", 255},
        {u"-7", -7},
        {u" -7", -7},
        {u"0", 0},
        {u"-0", 0},
        {u"000000000000000000000000041", 41},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"$FFFFFFFF", -1},
        {u"$80000000", -2147483647 - 1},
        {u"-$10", -16},
        {u"-$80000000", -2147483647 - 1},
        {u"$00000000FF", 255},
        {u"65 ", std::nullopt},
        {u"6 5", std::nullopt},
        {u"65a", std::nullopt},
        {u"\t65", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"+", std::nullopt},
        {u"-", std::nullopt},
        {u"- 5", std::nullopt},
        {u"+-5", std::nullopt},
        {u"0x", std::nullopt},
        {u"$", std::nullopt},
        {u"-$", std::nullopt},
        {u"$ 5", std::nullopt},
        {u"0x-5", std::nullopt},
        {u"$G", std::nullopt},
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"$100000000", std::nullopt},
        {u"1.5", std::nullopt},
        {u"\u0663", std::nullopt}, // a digit of another script
        {u"\uFF15", std::nullopt}, // a full-width digit
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(ToUtf8(u"text: [" + c.text + u"]"));
        // The seed is checked only on success, so what TryStrToInt leaves in value after a failure
        // is not tested.
        std::int32_t value = 12345;
        EXPECT_EQ(TryStrToInt(c.text, value), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(value, *c.value);
            // StrToInt must agree with TryStrToInt: the same value on success, a Failure
            // otherwise.
            EXPECT_EQ(StrToInt(c.text), *c.value);
        } else {
            EXPECT_THROW(StrToInt(c.text), Failure);
        }
    }
}

// The message quotes the text between doubled single quotes without trimming, so spaces show
// inside the quotes.
TEST(IntegerConversion, FailureQuotesTheTextUnchanged) {
    const struct {
        Text text;
        Text message;
    } cases[] = {
        {u"65 ", u"''65 '' n'est pas une valeur entière valide"},
        {u"", u"'''' n'est pas une valeur entière valide"},
        {u" a b ", u"'' a b '' n'est pas une valeur entière valide"},
    };
    for (const auto& c : cases) {
        try {
            StrToInt(c.text);
            // Reached only if StrToInt returns instead of throwing.
            ADD_FAILURE() << "no failure for " << ToUtf8(c.text);
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(), c.message);
        }
    }
}

// The minimum is written in full, showing that its negation never overflows.
TEST(DecimalText, HasNoPaddingAndAMinusOnlyForNegatives) {
    const std::pair<std::int32_t, Text> cases[] = {
        {0, u"0"},
        {7, u"7"},
        {-7, u"-7"},
        {105, u"105"},
        {2147483647, u"2147483647"},
        {-2147483647 - 1, u"-2147483648"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(IntToStr(value), text);
}

// Mid clamps a start below 1 to 1 and keeps the length, so start -5 and start 0 both give "ab". A
// start past the end, or a zero or negative length, gives empty text, and the length is cut at the
// end: start 2 with length 10 gives "bc".
TEST(TextHelpers, MidCutsByItsRules) {
    const struct {
        Text source;
        std::int64_t start, length;
        Text result;
    } cases[] = {
        {u"abc", 0, 2, u"ab"},  {u"abc", -5, 2, u"ab"}, {u"abc", 4, 1, u""},
        {u"abc", 2, -1, u""},   {u"abc", 2, 0, u""},    {u"abc", 2, 10, u"bc"},
        {u"abc", 1, 3, u"abc"}, {u"abc", 3, 1, u"c"},   {u"", 1, 1, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(Mid(c.source, c.start, c.length), c.result);
    }
}

// InStr returns the position relative to its start, so 1 is the start character itself: from 3 in
// "abcdef", "e" is at 3, and from 2 in "abcabc" the next "a" is at 3. A start below 1 searches
// from the beginning; a start past the end, an empty text or an empty find gives 0.
TEST(TextHelpers, InStrCountsFromItsStart) {
    const struct {
        std::int32_t start;
        Text source, find;
        std::int32_t result;
    } cases[] = {
        {1, u"abcdef'gh", u"'", 7}, {1, u"abcdefgh", u"'", 0}, {3, u"abcdef", u"e", 3},
        {0, u"abcdef", u"a", 1},    {-4, u"abcdef", u"c", 3},  {7, u"abcdef", u"f", 0},
        {1, u"", u"a", 0},          {1, u"abc", u"", 0},       {2, u"abcabc", u"a", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.source) + " from " + std::to_string(c.start));
        EXPECT_EQ(InStr(c.start, c.source, c.find), c.result);
    }
}

// PosFrom returns the position counted from the text's first character: commas in "32,32,1,70" are
// at 3, 6 and 8, so from 4 gives 6 and from 9 gives 0. Unlike InStr, from 0 gives 0 instead of
// searching from the start.
TEST(TextHelpers, SearchFromAPositionCountsFromTheStartOfTheText) {
    const struct {
        Text find, source;
        std::int64_t from;
        std::int32_t result;
    } cases[] = {
        {u",", u"32,32,1,70", 1, 3}, {u",", u"32,32,1,70", 4, 6}, {u",", u"32,32,1,70", 9, 0},
        {u",", u"32,32,1,70", 0, 0}, {u",", u"", 1, 0},           {u"", u"abc", 1, 0},
        {u"bc", u"abc", 3, 0},       {u"bc", u"abc", 2, 2},       {u":", u"1 : 2 : ", 4, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.source) + " from " + std::to_string(c.from));
        EXPECT_EQ(PosFrom(c.find, c.source, c.from), c.result);
    }
}

// Right returns the whole text when the count exceeds the length, and empty text for a zero or
// negative count.
TEST(TextHelpers, RightAndTrim) {
    EXPECT_EQ(Right(u"abcdef", 2), u"ef");
    EXPECT_EQ(Right(u"abc", 3), u"abc");
    EXPECT_EQ(Right(u"abc", 9), u"abc");
    EXPECT_EQ(Right(u"abc", 0), u"");
    EXPECT_EQ(Right(u"abc", -1), u"");

    // Trim strips codes up to 32 from both ends only; inner spaces stay.
    EXPECT_EQ(Trim(u"  41 \t\r\n"), u"41");
    EXPECT_EQ(Trim(u"\x01 a b \x1f"), u"a b");
    EXPECT_EQ(Trim(u" \t "), u"");
    EXPECT_EQ(Trim(u"\u00a0x\u00a0"), u"\u00a0x\u00a0"); // only codes up to 32 go
}

// Each byte that cannot start or continue a valid sequence becomes its own U+FFFD, so two bytes of
// a three-byte sequence give two, as do overlong forms, and an encoded surrogate gives three.
TEST(Utf8, EveryInvalidByteBecomesOneReplacementCharacter) {
    const struct {
        std::string bytes;
        Text text;
    } cases[] = {
        {"plain", u"plain"},
        {"sp\xc3\xa9"
         "cifi\xc3\xa9",
         u"spécifié"},
        {"\xe2\x82\xac", u"€"},
        {"\xf0\x9f\x92\x8e", u"\U0001F48E"},
        {"a\xffz", u"a\uFFFDz"},
        {"\xe2\x82", u"\uFFFD\uFFFD"},                     // cut short
        {"\xe2\x82z", u"\uFFFD\uFFFDz"},                   // cut short by a plain character
        {"\xc0\xaf", u"\uFFFD\uFFFD"},                     // overlong
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\x80\x80", u"\uFFFD\uFFFD"},
        {std::string("a\0b", 3), Text(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FromUtf8(c.bytes), c.text);
    }
}

// A character outside the basic plane, held as a surrogate pair, is written as four bytes; a lone
// surrogate, high or low, is written as the three bytes of U+FFFD.
TEST(Utf8, EncodesAndReplacesUnpairedSurrogates) {
    EXPECT_EQ(ToUtf8(u"spécifié € \U0001F48E"), "sp\xc3\xa9"
                                                "cifi\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\x8e");
    EXPECT_EQ(ToUtf8(Text(1, char16_t(0xD800)) + u"x"), "\xef\xbf\xbdx");
    EXPECT_EQ(ToUtf8(Text(1, char16_t(0xDC00))), "\xef\xbf\xbd");
}

TEST(LowerCase, MapsEachCharacterByTheSimpleCaseMapping) {
    const struct {
        const char* name;
        Text text;
        Text lower;
    } cases[] = {
        {"ASCII, digits and signs", u"AZaz09 .-_@[`{", u"azaz09 .-_@[`{"},
        {"Latin-1", u"ÀÏÖØÞßÿ", u"àïöøþßÿ"},
        {"alternating capitals and small letters", u"ĀāĮįĲŽ", u"āāįįĳž"},
        {"capital I with dot: one character, no combining dot", u"İ", u"i"},
        {"no final-sigma rule", u"ΟΔΟΣ", u"οδοσ"},
        {"title case and the Kelvin and ohm signs", u"ǅǈǋ\u212A\u2126", u"ǆǉǌkω"},
        {"capital sharp s", u"\u1E9E", u"ß"},
        {"Cyrillic, Armenian, Georgian Mtavruli", u"ЁЯԱᲐ", u"ёяաა"},
        {"Roman numerals and circled letters", u"\u2160\u24B6", u"\u2170\u24D0"},
        {"no mapping: CJK, small letters, symbols", u"漢字ﬀµ€", u"漢字ﬀµ€"},
        {"surrogate pairs: Deseret, Adlam, Osage", u"\U00010400\U0001E900\U000104B0",
         u"\U00010428\U0001E922\U000104D8"},
        {"surrogate pair without a mapping", u"\U0001F600", u"\U0001F600"},
        {"lone surrogates stay", Text{0xD801, u'A', 0xDC00, u'B'},
         Text{0xD801, u'a', 0xDC00, u'b'}},
        {"pair split by the text's end", Text{u'A', 0xD801}, Text{u'a', 0xD801}},
        {"empty", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LowerCase(c.text), c.lower);
    }
}

// Every code point against the Unicode data the table was made from (Debian's
// unicode-data package), when that version is installed.
TEST(LowerCase, AgreesWithTheUnicodeDataForEveryCodePoint) {
    // The full check runs only when both files exist and the ReadMe names the version that
    // LowerCaseUnicodeVersion reports, since other versions map a different set.
    std::ifstream readMe("/usr/share/unicode/ReadMe.txt");
    std::ifstream data("/usr/share/unicode/UnicodeData.txt");
    if (!readMe || !data) GTEST_SKIP() << "no Unicode data in /usr/share/unicode";
    std::stringstream about;
    about << readMe.rdbuf();
    if (about.str().find("Unicode" + std::string(LowerCaseUnicodeVersion())) == std::string::npos)
        GTEST_SKIP() << "the installed Unicode data is not version " << LowerCaseUnicodeVersion();

    std::map<char32_t, char32_t> expected;
    std::string line;
    // UnicodeData.txt has one code point per line in semicolon-separated fields; field 13 holds
    // the simple lowercase mapping in hexadecimal, or nothing.
    while (std::getline(data, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, ';');)
            fields.push_back(field);
        ASSERT_GE(fields.size(), 14u) << line;
        if (!fields[13].empty())
            expected[std::stoul(fields[0], nullptr, 16)] = std::stoul(fields[13], nullptr, 16);
    }
    // A floor on the number of mappings catches a file read wrongly or cut short.
    ASSERT_GT(expected.size(), 1400u);
    int wrong = 0;
    // Code points without a mapping must map to themselves; reporting stops after ten mismatches
    // to keep the output short.
    for (char32_t c = 0; c <= 0x10FFFF && wrong < 10; ++c) {
        const auto mapped = expected.find(c);
        const char32_t lower = mapped == expected.end() ? c : mapped->second;
        if (LowerCase(c) != lower) {
            ADD_FAILURE() << std::hex << "U+" << unsigned(c) << " gives U+"
                          << unsigned(LowerCase(c)) << ", not U+" << unsigned(lower);
            ++wrong;
        }
    }
}

// FileNumber and SpriteNumber must undo each other for every pair, extremes included, so their
// arithmetic wraps in 32 bits instead of failing. Sprite 65 with first 41 is stored as 65 + 41 - 1
// = 105, and the maximum with first 2 wraps to the minimum.
TEST(WrappingArithmetic, TurnsEveryFileNumberBackIntoItsSprite) {
    const std::int32_t values[] = {-2147483647 - 1, -1000, -1, 0, 1, 41, 132, 2147483647};
    for (std::int32_t sprite : values)
        for (std::int32_t first : values)
            EXPECT_EQ(SpriteNumber(FileNumber(sprite, first), first), sprite);
    EXPECT_EQ(FileNumber(65, 41), 105);
    EXPECT_EQ(SpriteNumber(105, 41), 65);
    EXPECT_EQ(FileNumber(2147483647, 2), -2147483647 - 1);
}

} // namespace
} // namespace trovik
