// The font reader takes most rows straight from the bytes read ahead and
// leaves the others to the text file's lines: every kind of row must read the
// same whichever way it goes, and wherever it lies in the file.

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trovik {
namespace {

constexpr int kWidth = 60;
constexpr int kHeight = 20;
constexpr int kCodes = 60;

// A row as the file holds it, and the pixels it stands for: '#' on, '.' off.
struct Row {
    std::string bytes; // with its line end
    std::string pixels;
};

// Characters 1 to kWidth of a row: a blank where column * line + code is a
// multiple of 3, so that every row differs from its neighbours.
std::string Pattern(int code, int line) {
    std::string row;
    for (int column = 1; column <= kWidth; ++column)
        row += (column * line + code) % 3 == 0 ? ' ' : '#';
    return row;
}

std::string PixelsOf(const std::string& characters) {
    std::string pixels;
    for (const char c : characters)
        pixels += c == ' ' ? '.' : '#';
    pixels.resize(kWidth, '#'); // past the line's end: on
    return pixels;
}

// One row of each kind in turn; row k of the file is of kind k % kinds.
Row RowOfKind(int kind, int code, int line) {
    const std::string p = Pattern(code, line);
    switch (kind) {
    case 0: // plain, LF
        return {p + "\n", PixelsOf(p)};
    case 1: // plain, CR LF
        return {p + "\r\n", PixelsOf(p)};
    case 2: // short: the rest is on
        return {p.substr(0, 9) + "\n", PixelsOf(p.substr(0, 9))};
    case 3: // empty
        return {"\n", PixelsOf("")};
    case 4: // a lone CR inside, dropped
        return {p.substr(0, 20) + "\r" + p.substr(20) + "\n", PixelsOf(p)};
    case 5: // a tab and a NUL are characters: on
        return {p.substr(0, 30) + "\t" + std::string(1, '\0') + p.substr(32) + "\n",
                PixelsOf(p.substr(0, 30) + "##" + p.substr(32))};
    case 6: // a character of two bytes, and an invalid byte: one pixel each
        return {"\xc3\xa9 \xff" + p.substr(3) + "\n", PixelsOf("# #" + p.substr(3))};
    case 7: // past ASCII only past the width
        return {p + "\xc3\xa9\xff\n", PixelsOf(p)};
    case 8: // longer than the width and than 64 bytes
        return {p + std::string(40, ' ') + "x\n", PixelsOf(p)};
    case 9: // ended by byte 26
        return {p.substr(0, 45) + "\x1a", PixelsOf(p.substr(0, 45))};
    case 10: // a lone CR right before byte 26
        return {p.substr(0, 50) + "\r\x1a", PixelsOf(p.substr(0, 50))};
    default: // 63 bytes and an LF: the line end is the 64th byte
        return {p + "###\n", PixelsOf(p)};
    }
}
constexpr int kKinds = 12;

TEST(SpriteFontRows, EveryKindOfRowReadsAlikeWhereverItLies) {
    std::string file = "' rows of every kind\n" + std::to_string(kHeight) + "," +
                       std::to_string(kWidth) + ",1," + std::to_string(kCodes) + "\n";
    std::vector<std::vector<std::string>> expected(kCodes + 1);
    int k = 0;
    for (int code = 1; code <= kCodes; ++code)
        for (int line = 1; line <= kHeight; ++line, ++k) {
            const Row row = RowOfKind(k % kKinds, code, line);
            file += row.bytes;
            expected[static_cast<std::size_t>(code)].push_back(row.pixels);
        }
    // Rows of every kind fall across the edges of several 16 KiB reads.
    ASSERT_GT(file.size(), 3u * 16 * 1024);

    test::Editor editor;
    editor.folder.write("font.txt", file);
    editor.s().Font_File = TextPath(editor.folder, "font.txt");
    editor.form.Open_Korvane_Font();
    for (int code = 1; code <= kCodes; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        std::vector<std::string> stored;
        for (int line = 1; line <= kHeight; ++line) {
            std::string pixels;
            for (int column = 1; column <= kWidth; ++column)
                pixels += editor.s().Sprites.at(code, column, line) == 1 ? '#' : '.';
            stored.push_back(pixels);
        }
        EXPECT_EQ(stored, expected[static_cast<std::size_t>(code)]);
    }
}

} // namespace
} // namespace trovik
