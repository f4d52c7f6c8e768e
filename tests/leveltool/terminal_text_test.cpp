/*
 * Checks that EscapedForTerminal writes every C0 control, DEL, C1 control and byte outside
 * well-formed UTF-8 as \xNN and keeps all other text. It also checks that IsUtf8 rejects Latin-1,
 * overlong, surrogate and cut-short bytes and accepts the empty string.
 */
#include "leveltool/terminal_text.h"

#include <gtest/gtest.h>

namespace trovik {
namespace {

using leveltool::EscapedForTerminal;

TEST(TerminalText, EscapesEveryControlCharacterAndNothingElse) {
    // The NUL case is built with an explicit length of 9, since a char pointer alone would end the
    // string at the NUL.
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"a level field that retitles the terminal", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"a screen clear",
         "\x1b[2J\x1b"
         "c",
         "\\x1b[2J\\x1bc"},
        {"NUL and other C0 controls", std::string("a\0b\tc\nd\re", 9), "a\\x00b\\x09c\\x0ad\\x0de"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"C1 controls, written in UTF-8",
         "\xc2\x9b"
         "2J \xc2\x80\xc2\x9f",
         "\\xc2\\x9b2J \\xc2\\x80\\xc2\\x9f"},
        {"bytes that are not UTF-8", "lat\xe9.lvl \x9b \xff", "lat\\xe9.lvl \\x9b \\xff"},
        {"an overlong slash and a surrogate", "\xc0\xaf \xed\xa0\x80",
         "\\xc0\\xaf \\xed\\xa0\\x80"},
        {"a sequence cut short", "\xe2\x82", "\\xe2\\x82"},
        {"text as it is", "Accès refusé. ''012z'' \\ \u20ac \U0001F600 \u00a0",
         "Accès refusé. ''012z'' \\ \u20ac \U0001F600 \u00a0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapedForTerminal(c.text), c.shown);
    }
}

TEST(TerminalText, TellsUtf8Apart) {
    EXPECT_TRUE(leveltool::IsUtf8("cave \u00e9 \U0001F600.png"));
    EXPECT_TRUE(leveltool::IsUtf8(""));
    for (const std::string bytes : {"lat\xe9", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82"})
        EXPECT_FALSE(leveltool::IsUtf8(bytes)) << EscapedForTerminal(bytes);
}

} // namespace
} // namespace trovik
