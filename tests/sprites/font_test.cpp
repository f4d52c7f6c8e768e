/*
 * Tests the reader that loads a text sprite font into the editor's store. The font is a header of
 * four comma-separated integers (height, width, first code, last code), which may follow comment
 * lines, and then height rows of width characters for each code in turn. ReadFont writes each
 * case's bytes to a scratch folder and calls Open_Korvane_Font. Stored then turns the store back
 * into rows of '#' and '.', so the state's header fields and the stored pixels can be compared
 * with expected values. The cases cover header parsing, failures that keep earlier values,
 * blanking the input picture, short or missing rows, codes the store cannot hold, how characters
 * are decoded, and drawing an oversized font on the sheet.
 */
#include "core/failure/failure.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace trovik {
namespace {

// The 32-bit extremes, used as header codes and as expected header values.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Writes `bytes` as the font file beside the program and reads it. Returns the
// failure's message, or "" when the font was read.
std::string ReadFont(test::Editor& editor, const std::string& bytes) {
    // Each call rewrites the same file name, so one editor can read several fonts in turn.
    editor.folder.write("font.txt", bytes);
    // Font_File must point at the written file before the reader runs, because the reader takes
    // its path from the state.
    editor.s().Font_File = TextPath(editor.folder, "font.txt");
    try {
        // Only a Failure is turned into its message; any other exception propagates and fails the
        // test that called this.
        editor.form.Open_Korvane_Font();
    } catch (const Failure& failure) {
        return ToUtf8(failure.message());
    }
    return "";
}

// The stored pixels of one code as rows of '#' (1) and '.' (0).
std::vector<std::string> Stored(const SpriteStore& store, int code, int width, int height) {
    // Lines and columns count from 1, and rows come out top line first. A stored value other than
    // 0 or 1 shows as '?', so an unexpected value fails the comparison visibly.
    std::vector<std::string> rows;
    for (int line = 1; line <= height; ++line) {
        std::string row;
        for (int column = 1; column <= width; ++column) {
            const auto value = store.at(code, column, line);
            row += value == 1 ? '#' : value == 0 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// The fields follow the order of the file's header: height, width, first code, last code.
struct Header {
    std::int32_t height, width, first, last;
};

void ExpectHeader(const EditorState& s, const Header& h) {
    EXPECT_EQ(s.Spr_Height, h.height);
    EXPECT_EQ(s.Spr_Width, h.width);
    EXPECT_EQ(s.First_Char, h.first);
    EXPECT_EQ(s.Last_Char, h.last);
}

// A picture that does not exist counts as not black, so a missing picture cannot pass for a
// blanked one.
bool AllBlack(const Picture& picture) {
    if (!picture.exists()) return false;
    for (const Colour c : picture.pixels())
        if (c != kBlack) return false;
    return true;
}

// A line holding an apostrophe anywhere is a comment only until the header is found. In the first
// case, "' a comment", "no digits 'here" and "9,9,9,9'" are all skipped, so "2,3,1,1" becomes the
// header and its one code takes the two rows that follow.
TEST(SpriteFont, FindsTheHeaderAfterTheCommentLines) {
    const struct {
        const char* name;
        std::string file;
        Header header;
        int code; // the one sprite of the font
        std::vector<std::string> rows;
    } cases[] = {
        {"apostrophe at the start, in the middle and at the end",
         "' a comment\nno digits 'here\n9,9,9,9'\n2,3,1,1\n# #\n ##\n",
         {2, 3, 1, 1},
         1,
         {"#.#", ".##"}},
        {"a header-like line with an apostrophe after the digits is a comment",
         "2,3,1,1 'old header\n2,3,4,4\n## \n #'\n",
         {2, 3, 4, 4},
         4,
         {"##.", ".##"}},
        {"no comment line at all", "2,3,7,7\n #\n#  \n", {2, 3, 7, 7}, 7, {".##", "#.."}},
        {"blanks after the commas", "2, 3, 1, 1\n###\n   \n", {2, 3, 1, 1}, 1, {"###", "..."}},
        {"a leading blank, a sign and hexadecimal fields",
         " 2,+3,$1,0x1\n #\n# \n",
         {2, 3, 1, 1},
         1,
         {".##", "#.#"}},
        {"CR LF line ends", "' c\r\n2,3,1,1\r\n# #\r\n # \r\n", {2, 3, 1, 1}, 1, {"#.#", ".#."}},
        {"an apostrophe line after the header is a pixel row",
         "2,3,1,1\n'x'\n' \n",
         {2, 3, 1, 1},
         1,
         {"###", "#.#"}},
        {"a blank line after the header is a pixel row",
         "2,3,1,1\n\n # \n",
         {2, 3, 1, 1},
         1,
         {"###", ".#."}},
        {"a byte-order mark before the header",
         "\xEF\xBB\xBF"
         "2,3,1,1\n# #\n # \n",
         {2, 3, 1, 1},
         1,
         {"#.#", ".#."}},
        {"a byte-order mark as the first pixels of the first row",
         "2,3,1,1\n\xEF\xBB\xBF #\n###\n",
         {2, 3, 1, 1},
         1,
         {"#.#", "###"}},
    };
    // Each case reads into a fresh editor, so no state carries over. Every case declares width 3
    // and height 2, which is why Stored reads 3 x 2. In the last case, the three bytes at the
    // start of the first row count as one character that is not a blank, so " #" preceded by them
    // gives "#.#".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Editor editor;
        EXPECT_EQ(ReadFont(editor, c.file), "");
        ExpectHeader(editor.s(), c.header);
        EXPECT_EQ(Stored(editor.s().Sprites, c.code, 3, 2), c.rows);
    }
}

// The reader stores each header value as soon as it is converted; the
// editor's earlier values show which ones it got to before failing.
TEST(SpriteFont, RefusesABadHeaderKeepingTheValuesConvertedBeforeIt) {
    // The seeded values 91 to 94 cannot come from any case's file, so each expected header shows
    // exactly which fields were assigned before the failure.
    const Header before{91, 92, 93, 94};
    const struct {
        const char* name;
        std::string file;
        std::string message;
        Header header;
    } cases[] = {
        {"a blank before a comma",
         "2 ,3,1,1\n###\n###\n",
         "''2 '' n'est pas une valeur entière valide",
         {91, 92, 93, 94}},
        {"a blank after the last number",
         "2,3,1,1 \n###\n###\n",
         "''1 '' n'est pas une valeur entière valide",
         {2, 3, 1, 94}},
        {"three fields",
         "2,3,1\n###\n###\n",
         "'''' n'est pas une valeur entière valide",
         {2, 3, 93, 94}},
        {"a fourth comma",
         "2,3,1,1,\n###\n###\n",
         "''1,'' n'est pas une valeur entière valide",
         {2, 3, 1, 94}},
        {"a fifth field",
         "2,3,1,1,5\n###\n###\n",
         "''1,5'' n'est pas une valeur entière valide",
         {2, 3, 1, 94}},
        {"two commas in a row",
         "2,,1,1\n###\n###\n",
         "'''' n'est pas une valeur entière valide",
         {2, 92, 93, 94}},
        {"no comma",
         "2;3;1;1\n###\n###\n",
         "'''' n'est pas une valeur entière valide",
         {91, 92, 93, 94}},
        {"a letter in field 3",
         "2,3,x,1\n###\n###\n",
         "''x'' n'est pas une valeur entière valide",
         {2, 3, 93, 94}},
        {"a blank line before the header",
         "\n2,3,1,1\n###\n###\n",
         "'''' n'est pas une valeur entière valide",
         {91, 92, 93, 94}},
        {"an empty file", "", "'''' n'est pas une valeur entière valide", {91, 92, 93, 94}},
        {"only comment lines",
         "' one\n2,3,1,1 '\n",
         "'''' n'est pas une valeur entière valide",
         {91, 92, 93, 94}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Editor editor;
        EditorState& s = editor.s();
        s.Spr_Height = before.height;
        s.Spr_Width = before.width;
        s.First_Char = before.first;
        s.Last_Char = before.last;
        // Trace for "a blank after the last number": "2", "3" and "1" convert and are stored, then
        // "1 " fails. The header becomes 2, 3, 1, 94 and the message quotes the failing field.
        EXPECT_EQ(ReadFont(editor, c.file), c.message);
        ExpectHeader(s, c.header);
        // A refused header stores no pixels, so code 1 stays off in every case.
        EXPECT_EQ(Stored(s.Sprites, 1, 3, 2), (std::vector<std::string>{"...", "..."}));
    }
}

// The picture is filled white first, so finding it all black proves the reader blanked it on
// success, on a bad header and on a missing file alike.
TEST(SpriteFont, BlanksTheSheetBlackWhateverTheOutcome) {
    const struct {
        const char* name;
        std::string file; // empty name: no file at all
        std::string message;
    } cases[] = {
        {"a font that reads", "1,2,1,2\n##\n##\n", ""},
        {"a bad header", "1,2,1\n##\n", "'''' n'est pas une valeur entière valide"},
        {"a missing file", "", "Impossible de trouver le fichier spécifié"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Editor editor;
        editor.form.Img_Input.fillRect(editor.form.Img_Input.bounds(), kWhite);
        std::string message;
        // An empty file string stands for a missing file, because ReadFont would always create the
        // file it names.
        if (c.file.empty()) {
            editor.s().Font_File = TextPath(editor.folder, "missing.txt");
            try {
                editor.form.Open_Korvane_Font();
            } catch (const Failure& failure) {
                message = ToUtf8(failure.message());
            }
        } else {
            message = ReadFont(editor, c.file);
        }
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(AllBlack(editor.form.Img_Input));
    }
}

// Characters that are not blanks are on and blanks are off. A row shorter than the width has its
// missing columns on, and characters past the width are dropped.
TEST(SpriteFont, ReadsShortRowsAsOnAndIgnoresWhatLiesPastTheFont) {
    test::Editor editor;
    ASSERT_EQ(ReadFont(editor, "3,4,1,2\n"
                               "#  #\n"
                               "\n"
                               "# x#  \n" // past the width: ignored
                               " ##\n"
                               "    \n"
                               "'  '\n"
                               "####\n" // after the last block: never read
                               "####\n"),
              "");
    // Column 5 and line 4 lie outside the font and stay 0.
    EXPECT_EQ(Stored(editor.s().Sprites, 1, 5, 4),
              (std::vector<std::string>{"#..#.", "####.", "#.##.", "....."}));
    // Code 2 takes the next three lines. " ##" has three characters, so its fourth column is on
    // and it reads ".###". "    " reads "....", and "'  '" reads "#..#" because after the header
    // an apostrophe is an ordinary pixel.
    EXPECT_EQ(Stored(editor.s().Sprites, 2, 5, 4),
              (std::vector<std::string>{".###.", ".....", "#..#.", "....."}));
    // The last code is 2, so the two "####" lines are never read and code 3 stays off.
    EXPECT_EQ(Stored(editor.s().Sprites, 3, 5, 4),
              (std::vector<std::string>{".....", ".....", ".....", "....."}));
}

// Once the file ends, every remaining pixel up to the last code is turned on, whether the end
// comes inside a row, between rows or between blocks. In "ends at the start of a block", code 1
// gets " # " and "   ", while codes 2 and 3 get no rows and are all on.
TEST(SpriteFont, AFileEndingInsideTheRowsTurnsTheRestOn) {
    const std::vector<std::string> blank{"....", "....", "...."};
    const struct {
        const char* name;
        std::string file;
        std::vector<std::vector<std::string>> codes; // codes 1 to 4, 4 x 3 from the store
    } cases[] = {
        {"ends after a line end",
         "2,3,1,3\n # \n   \n # \n",
         {{".#..", "....", "...."}, {".#..", "###.", "...."}, {"###.", "###.", "...."}, blank}},
        {"ends without a line end",
         "2,3,1,3\n # \n   \n # ",
         {{".#..", "....", "...."}, {".#..", "###.", "...."}, {"###.", "###.", "...."}, blank}},
        {"ends at the start of a block",
         "2,3,1,3\n # \n   \n",
         {{".#..", "....", "...."}, {"###.", "###.", "...."}, {"###.", "###.", "...."}, blank}},
        {"ends right after the header",
         "2,3,1,3\n",
         {{"###.", "###.", "...."}, {"###.", "###.", "...."}, {"###.", "###.", "...."}, blank}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Editor editor;
        // Running out of rows is not a failure: the read still reports success.
        EXPECT_EQ(ReadFont(editor, c.file), "");
        for (int code = 1; code <= 4; ++code) {
            SCOPED_TRACE(code);
            EXPECT_EQ(Stored(editor.s().Sprites, code, 4, 3), c.codes[code - 1]);
        }
    }
}

// A header whose sizes or code range hold no pixel still reads without failure and still sets all
// four header fields, but it leaves the store off.
TEST(SpriteFont, StoresNothingWhenTheHeaderDeclaresNoPixel) {
    const struct {
        const char* name;
        std::string file;
        Header header;
    } cases[] = {
        {"last code below the first", "2,2,5,4\n##\n##\n##\n##\n", {2, 2, 5, 4}},
        {"height 0", "0,2,1,3\n##\n##\n", {0, 2, 1, 3}},
        {"negative height", "-2,2,1,3\n##\n##\n", {-2, 2, 1, 3}},
        {"width 0", "2,0,1,3\n##\n##\n", {2, 0, 1, 3}},
        {"negative width", "2,-1,1,3\n##\n##\n", {2, -1, 1, 3}},
        {"height 0 with every 32-bit code", "0,2,-2147483648,2147483647\n##\n", {0, 2, kMin, kMax}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Editor editor;
        EXPECT_EQ(ReadFont(editor, c.file), "");
        ExpectHeader(editor.s(), c.header);
        for (int code = 1; code <= 6; ++code) {
            SCOPED_TRACE(code);
            EXPECT_EQ(Stored(editor.s().Sprites, code, 3, 3),
                      (std::vector<std::string>{"...", "...", "..."}));
        }
    }
}

// One row per code (height 1): the three rows go to codes 32, 33 and 34 in order, and the codes on
// either side stay off.
TEST(SpriteFont, StoresEachSpriteUnderItsOwnCode) {
    test::Editor editor;
    // Rows "##", "# " and " #" become "##", "#." and ".#".
    ASSERT_EQ(ReadFont(editor, "1,2,32,34\n##\n# \n #\n"), "");
    const struct {
        int code;
        std::string row;
    } cases[] = {{1, ".."}, {31, ".."}, {32, "##"}, {33, "#."}, {34, ".#"}, {35, ".."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Stored(editor.s().Sprites, c.code, 2, 1), std::vector<std::string>{c.row});
    }
}

// Pixels are characters, not bytes: a row is decoded before its pixels are
// taken, with its lone CRs dropped first.
TEST(SpriteFont, EachCharacterOfARowIsOnePixelWhateverItsBytes) {
    const struct {
        const char* name;
        std::string row;
        std::string pixels; // 4 wide
    } cases[] = {
        {"characters of two bytes", "\xc3\xa9 \xc3\xa9 ", "#.#."},
        {"a character past 16 bits is two", "\xf0\x9f\x92\x8e  ", "##.."},
        {"each invalid byte is one", "\xff \xfe ", "#.#."},
        {"a character cut short by a blank", "\xe2\x82 #", "##.#"},
        {"a lone CR inside a character", "\xc3\r\xa9 \xc3\xa9 ", "#.#."},
        {"a lone CR among plain characters", "# \r #", "#..#"},
        {"characters beyond ASCII past the width", "#  #\xc3\xa9\xff", "#..#"},
        {"a short row after a character of two bytes", "\xc3\xa9 ", "#.##"},
    };
    // The font is one code, one row, four pixels wide, so each expected string shows directly how
    // many pixels each byte sequence yielded. In the last case, one two-byte character and a blank
    // fill two columns, and the two missing columns read on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Editor editor;
        ASSERT_EQ(ReadFont(editor, "1,4,1,1\n" + c.row + "\n"), "");
        EXPECT_EQ(Stored(editor.s().Sprites, 1, 4, 1), std::vector<std::string>{c.pixels});
    }
}

// A row of `width` characters: blank at column `blankAt` (none when 0), '#' elsewhere.
std::string Row(int width, int blankAt) {
    // blankAt counts from 1. The row ends with a line end, so the results can simply be appended
    // to build a file.
    std::string row(static_cast<std::size_t>(width), '#');
    if (blankAt > 0) row[static_cast<std::size_t>(blankAt - 1)] = ' ';
    return row + "\n";
}

// Headers that reach past the store: only what fits is stored, nothing
// overflows, and reading and drawing stay bounded by the file and the pictures.
TEST(SpriteFont, ReadsAnOversizedHeaderAsFarAsTheStoreReaches) {
    // A raw store value expected at one code, column and line.
    struct Pixel {
        int code, column, line, value;
    };
    struct SheetPixel {
        int x, y;
        char colour; // '#' white, '.' black
    };
    std::string wide; // 60 rows of code 1, then one row of code 2
    for (int line = 1; line <= 60; ++line)
        wide += " " + std::string(59, '#') + "  tail\n";
    // This line is code 2's first row and is all off. The file then ends, so the rest of code 2
    // and every later code are on.
    wide += std::string(60, ' ') + "\n";
    std::string tall; // codes 250 to 260, 61 x 61; code k has a blank at column k - 249
    for (int code = 250; code <= 260; ++code) {
        for (int line = 1; line <= 60; ++line)
            tall += Row(61, code <= 255 ? code - 249 : 0);
        tall += std::string(61, ' ') + "\n";
    }

    const struct {
        const char* name;
        std::string file;
        Header header;
        std::vector<Pixel> pixels;
        std::vector<SheetPixel> sheet;
    } cases[] = {
        {"60 x 60 with two billion codes",
         "60,60,1,2000000000\n" + wide,
         {60, 60, 1, 2000000000},
         {{1, 1, 1, 0},
          {1, 2, 1, 1},
          {1, 60, 60, 1},
          {2, 1, 1, 0},
          {2, 60, 1, 0},
          {2, 1, 2, 1},
          {3, 1, 1, 1},
          {255, 60, 60, 1}},
         {{0, 0, '.'}, {1, 0, '#'}, {60, 0, '.'}, {60, 1, '#'}, {319, 223, '#'}}},
        {"two billion pixels high and wide",
         "2000000000,2000000000,1,255\n #\n#  \n\n",
         {2000000000, 2000000000, 1, 255},
         {{1, 1, 1, 0},
          {1, 2, 1, 1},
          {1, 60, 1, 1},
          {1, 1, 2, 1},
          {1, 2, 2, 0},
          {1, 3, 2, 0},
          {1, 4, 2, 1},
          {1, 1, 3, 1},
          {1, 60, 60, 1},
          {2, 1, 1, 1},
          {255, 60, 60, 1}},
         // Columns and lines past 60 are off; the second sprite starts below the sheet.
         {{0, 0, '.'},
          {1, 0, '#'},
          {1, 1, '.'},
          {59, 0, '#'},
          {60, 0, '.'},
          {0, 59, '#'},
          {0, 60, '.'},
          {319, 223, '.'}}},
        {"every 32-bit code",
         "5,5,-2147483648,2147483647\n     \n     \n  #  \n",
         {5, 5, kMin, kMax},
         // The rows given belong to codes below 1; the file then ends, so every
         // stored code is on.
         {{1, 1, 1, 1}, {128, 3, 3, 1}, {255, 5, 5, 1}, {1, 6, 1, 0}, {1, 1, 6, 0}},
         // 64 sprites a row: sprite 255 ends at x 314 of the fourth row, 256 has no store entry.
         {{0, 0, '#'}, {314, 15, '#'}, {315, 15, '.'}, {319, 19, '.'}}},
        {"codes from -1",
         "2,2,-1,1\n##\n##\n##\n##\n #\n# \n",
         {2, 2, -1, 1},
         // The rows of codes -1 and 0 are read and dropped.
         {{1, 1, 1, 0}, {1, 2, 1, 1}, {1, 1, 2, 1}, {1, 2, 2, 0}, {2, 1, 1, 0}},
         {{0, 0, '.'}, {1, 0, '#'}, {0, 1, '#'}, {1, 1, '.'}, {2, 0, '.'}}},
        {"61 x 61 with codes up to 260",
         "61,61,250,260\n" + tall,
         {61, 61, 250, 260},
         {{250, 1, 1, 0},
          {250, 2, 1, 1},
          {250, 60, 60, 1},
          {251, 1, 1, 1},
          {251, 2, 1, 0},
          {251, 2, 60, 0},
          {255, 5, 60, 1},
          {255, 6, 60, 0},
          {255, 60, 60, 1},
          {249, 2, 1, 0},
          {1, 1, 1, 0}},
         // The sheet shows store indices 1 to 11, which the font left empty.
         {{0, 0, '.'}, {61, 0, '.'}}},
    };
    // For each case: the read must succeed with the header kept as written, the raw store must
    // hold the listed values, and then the sheet is drawn and sampled one pixel at a time ('#'
    // white, '.' black).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Editor editor;
        EXPECT_EQ(ReadFont(editor, c.file), "");
        ExpectHeader(editor.s(), c.header);
        for (const Pixel& p : c.pixels) {
            SCOPED_TRACE("code " + std::to_string(p.code) + " column " + std::to_string(p.column) +
                         " line " + std::to_string(p.line));
            EXPECT_EQ(editor.s().Sprites.at(p.code, p.column, p.line), p.value);
        }
        // Drawing runs after the oversized reads too, so the sheet must stay within its picture
        // whatever the header declared.
        editor.form.Draw_Input_Sprites();
        for (const SheetPixel& p : c.sheet) {
            SCOPED_TRACE("sheet pixel " + std::to_string(p.x) + "," + std::to_string(p.y));
            EXPECT_EQ(test::Art(editor.form.Img_Input, {p.x, p.y, p.x + 1, p.y + 1}),
                      std::vector<std::string>{std::string(1, p.colour)});
        }
    }
}

} // namespace
} // namespace trovik
