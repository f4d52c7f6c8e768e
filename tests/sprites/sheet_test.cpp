#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace trovik {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

using Points = std::vector<std::pair<int, int>>;

// An editor whose sheet is drawn from `font`, as start-up does it.
struct Sheet : test::Editor {
    explicit Sheet(const std::string& font, std::int32_t firstSpriteNumber = 41) {
        folder.write("font.txt", font);
        s().Font_File = TextPath(folder, "font.txt");
        s().First_Sprite_Number = firstSpriteNumber;
        form.Open_Korvane_Font();
        form.Draw_Input_Sprites();
    }
    void click(std::int32_t x, std::int32_t y) {
        form.Img_InputMouseMove({}, x, y);
        form.Img_InputClick();
    }
};

// 32 x 32 sprites; sprite n has a single on pixel, at column n and line n.
std::string DotFont(int count) {
    return test::FontFile(32, 32, 1, count, [](int code, int column, int line) {
        return column == code && line == code;
    });
}

Points WhitePixels(const Picture& picture, const Rect& area) {
    Points found;
    for (auto y = area.top; y < area.bottom; ++y)
        for (auto x = area.left; x < area.right; ++x)
            if (picture.pixel(x, y) == kWhite)
                found.emplace_back(static_cast<int>(x), static_cast<int>(y));
    return found;
}

// 32 rows: four bands of eight identical rows.
std::vector<std::string> Bands(const std::vector<std::string>& bands) {
    std::vector<std::string> rows;
    for (const std::string& band : bands)
        rows.insert(rows.end(), 8, band);
    return rows;
}

void ExpectPreviewEdgesWhite(const Picture& preview) {
    EXPECT_EQ(test::Art(preview, {32, 0, 33, 33}), std::vector<std::string>(33, "#"));
    EXPECT_EQ(test::Art(preview, {0, 32, 33, 33}), std::vector<std::string>{std::string(33, '#')});
}

TEST(SpriteSheet, Lays32PixelSpritesOutTenToARow) {
    Sheet sheet(DotFont(25));
    // Sprite n stands in cell ((n - 1) mod 10, (n - 1) div 10), its dot n - 1
    // pixels right of and below the cell's corner.
    const Points dots{{0, 0},    {33, 1},   {66, 2},   {99, 3},   {132, 4},  {165, 5},  {198, 6},
                      {231, 7},  {264, 8},  {297, 9},  {10, 42},  {43, 43},  {76, 44},  {109, 45},
                      {142, 46}, {175, 47}, {208, 48}, {241, 49}, {274, 50}, {307, 51}, {20, 84},
                      {53, 85},  {86, 86},  {119, 87}, {152, 88}};
    EXPECT_EQ(WhitePixels(sheet.form.Img_Input, {0, 0, 320, 224}), dots);
    EXPECT_EQ(WhitePixels(sheet.form.Img_Mini, {0, 0, 32, 32}), (Points{{0, 0}}));
    ExpectPreviewEdgesWhite(sheet.form.Img_Mini);
    EXPECT_EQ(sheet.s().Act_Spr, 1);
    EXPECT_EQ(ToUtf8(sheet.form.Edit_ActSpr.text()), "41");
}

TEST(SpriteSheet, StartsANewRowOnlyOnceXHasReached320) {
    // 24 x 4 sprites: odd ones all on, even ones only their first column.
    Sheet sheet(test::FontFile(
        4, 24, 1, 16, [](int code, int column, int) { return code % 2 == 1 || column == 1; }));
    const std::string on24(24, '#'), off23(23, '.');
    // Sprites 1 to 3, then 15 and 16 on the second row four pixels down.
    const std::string firstRow = on24 + "#" + off23 + "##";
    const std::string secondRow = on24 + "#" + off23 + "..";
    EXPECT_EQ(test::Art(sheet.form.Img_Input, {0, 0, 50, 9}),
              (std::vector<std::string>{firstRow, firstRow, firstRow, firstRow, secondRow,
                                        secondRow, secondRow, secondRow, std::string(50, '.')}));
    // The end of the first row: the tail of 12, all of 13 at x = 288, and
    // sprite 14 at x = 312, cut by the edge.
    const std::string end = std::string(8, '.') + on24 + "#.......";
    EXPECT_EQ(test::Art(sheet.form.Img_Input, {280, 0, 320, 9}),
              (std::vector<std::string>{end, end, end, end, std::string(40, '.'),
                                        std::string(40, '.'), std::string(40, '.'),
                                        std::string(40, '.'), std::string(40, '.')}));
}

TEST(SpriteSheet, PicksOn32PixelCellsWhateverTheSpriteSize) {
    // 8 x 8 sprites, 40 to a row; sprite n is all on when n is a multiple of 3.
    Sheet sheet(test::FontFile(8, 8, 1, 200, [](int code, int, int) { return code % 3 == 0; }));
    const std::string a = std::string(16, '.') + std::string(8, '#') + std::string(8, '.');
    const std::string b = std::string(8, '.') + std::string(8, '#') + std::string(16, '.');
    const std::string c = std::string(8, '#') + std::string(16, '.') + std::string(8, '#');
    // Cell (0, 0) holds sprites 1-4, 41-44, 81-84 and 121-124.
    EXPECT_EQ(test::Art(sheet.form.Img_Mini, {0, 0, 32, 32}), Bands({a, b, c, a}));
    ExpectPreviewEdgesWhite(sheet.form.Img_Mini);
    EXPECT_EQ(sheet.s().Act_Spr, 1);

    // Cell (1, 0) holds sprites 5-8, 45-48, 85-88 and 125-128.
    sheet.click(40, 10);
    EXPECT_EQ(test::Art(sheet.form.Img_Mini, {0, 0, 32, 32}), Bands({b, c, a, b}));
    ExpectPreviewEdgesWhite(sheet.form.Img_Mini);
    EXPECT_EQ(sheet.s().Act_Spr, 2);
    EXPECT_EQ(ToUtf8(sheet.form.Edit_ActSpr.text()), "42");
}

TEST(SpriteSheet, ShowsStoreIndicesFromOneWhenTheFontStartsHigher) {
    // Codes 32 to 101, all on: the sheet's first 31 sprites were never stored.
    Sheet sheet(test::FontFile(32, 32, 32, 70, [](int, int, int) { return true; }));
    EXPECT_EQ(test::CellSummary(sheet.form.Img_Input),
              (std::vector<std::string>{"..........", "..........", "..........", ".#########",
                                        "##########", "##########", "##########"}));
    // Last_Char is 101, so even the last cell is picked without a clamp.
    sheet.click(319, 223);
    EXPECT_EQ(sheet.s().Act_Spr, 70);
    EXPECT_EQ(ToUtf8(sheet.form.Edit_ActSpr.text()), "110");
}

TEST(SpriteSheet, AClickPicksTheCellOrClampsToTheLastSprite) {
    const struct {
        const char* name;
        int count; // the font's codes are 1 to count
        std::int32_t x, y;
        std::int32_t act;
        std::pair<int, int> cell; // In_CaseX, In_CaseY afterwards
        std::pair<int, int> dot;  // the sprite's dot in the preview
        std::string file;         // Edit_ActSpr
        std::string inX, inY;     // the read-outs keep the pointer's cell
    } cases[] = {
        {"beyond the last sprite, same row", 25, 229, 69, 25, {4, 2}, {24, 24}, "65", "7", "2"},
        {"beyond the last sprite, lower row", 30, 165, 133, 30, {9, 2}, {29, 29}, "70", "5", "4"},
        {"the last sprite itself", 25, 150, 80, 25, {4, 2}, {24, 24}, "65", "4", "2"},
        {"an ordinary cell", 25, 110, 40, 14, {3, 1}, {13, 13}, "54", "3", "1"},
        {"the end of the first row", 25, 319, 31, 10, {9, 0}, {9, 9}, "50", "9", "0"},
        {"the first cell", 25, 0, 0, 1, {0, 0}, {0, 0}, "41", "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet(DotFont(c.count));
        sheet.click(c.x, c.y);
        EXPECT_EQ(sheet.s().Act_Spr, c.act);
        EXPECT_EQ(std::make_pair(sheet.s().In_CaseX, sheet.s().In_CaseY), c.cell);
        EXPECT_EQ(WhitePixels(sheet.form.Img_Mini, {0, 0, 32, 32}), Points{c.dot});
        ExpectPreviewEdgesWhite(sheet.form.Img_Mini);
        EXPECT_EQ(ToUtf8(sheet.form.Edit_ActSpr.text()), c.file);
        EXPECT_EQ(ToUtf8(sheet.form.Edit_InX.text()), c.inX);
        EXPECT_EQ(ToUtf8(sheet.form.Edit_InY.text()), c.inY);
    }
}

TEST(SpriteSheet, AClickBeforeAnyMovePicksTheFirstCell) {
    Sheet sheet(DotFont(25));
    // Blank what drawing the sheet selected, so that the click has to redo it.
    sheet.form.Img_Mini.fillRect({0, 0, 32, 32}, kBlack);
    sheet.s().Act_Spr = 9;
    sheet.form.Edit_ActSpr.setText(u"49");
    sheet.form.Img_InputClick();
    EXPECT_EQ(sheet.s().Act_Spr, 1);
    EXPECT_EQ(WhitePixels(sheet.form.Img_Mini, {0, 0, 32, 32}), (Points{{0, 0}}));
    EXPECT_EQ(ToUtf8(sheet.form.Edit_ActSpr.text()), "41");
}

TEST(SpriteSheet, FileNumbersWrapAt32Bits) {
    const struct {
        std::int32_t first;
        std::int32_t x, y; // where the click lands
        std::string drawn; // Edit_ActSpr after drawing the sheet
        std::string picked;
    } cases[] = {
        {kMax, 32, 0, "2147483647", "-2147483648"},
        {kMin, 0, 32, "-2147483648", "-2147483638"},
        {-5, 64, 0, "-5", "-3"},
        {0, 288, 64, "0", "29"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Sheet sheet(DotFont(30), c.first);
        EXPECT_EQ(ToUtf8(sheet.form.Edit_ActSpr.text()), c.drawn);
        sheet.click(c.x, c.y);
        EXPECT_EQ(ToUtf8(sheet.form.Edit_ActSpr.text()), c.picked);
    }
}

TEST(SpriteSheet, PointerMovesShowTheCellRoundedTowardZero) {
    const struct {
        std::int32_t x, y;
        std::int32_t column, row;
        std::string inX, inY;
    } cases[] = {
        {0, 0, 0, 0, "0", "0"},
        {319, 223, 9, 6, "9", "6"},
        {32, 31, 1, 0, "1", "0"},
        {-1, -31, 0, 0, "0", "0"},
        {-32, -63, -1, -1, "-1", "-1"},
        {-64, 5000, -2, 156, "-2", "156"},
        {kMin, kMax, -67108864, 67108863, "-67108864", "67108863"},
    };
    Sheet sheet(DotFont(25));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        sheet.form.Img_InputMouseMove({}, c.x, c.y);
        EXPECT_EQ(sheet.s().In_CaseX, c.column);
        EXPECT_EQ(sheet.s().In_CaseY, c.row);
        EXPECT_EQ(ToUtf8(sheet.form.Edit_InX.text()), c.inX);
        EXPECT_EQ(ToUtf8(sheet.form.Edit_InY.text()), c.inY);
    }
    // Moves select nothing.
    EXPECT_EQ(sheet.s().Act_Spr, 1);
    EXPECT_EQ(WhitePixels(sheet.form.Img_Mini, {0, 0, 32, 32}), (Points{{0, 0}}));
}

// With no sprite loaded the clamp lands on a cell outside the sheet: the
// preview keeps what it showed.
TEST(SpriteSheet, AClickWithNoSpriteLoadedCopiesNothing) {
    const struct {
        std::int32_t last, first;
        std::pair<int, int> cell;
        std::string file;
    } cases[] = {
        {0, 41, {-1, 0}, "40"},           {-5, 41, {-6, 0}, "35"},
        {-25, 41, {-6, -2}, "15"},        {kMin, 41, {-9, -214748364}, "-2147483608"},
        {0, kMin, {-1, 0}, "2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        test::Editor editor;
        editor.form.Img_Input.fillRect(editor.form.Img_Input.bounds(), kWhite);
        editor.form.Img_Mini.fillRect({0, 0, 32, 32}, kBlack);
        editor.s().First_Char = 1;
        editor.s().Last_Char = c.last;
        editor.s().First_Sprite_Number = c.first;
        editor.form.Img_InputMouseMove({}, 40, 40);
        editor.form.Img_InputClick();
        EXPECT_EQ(editor.s().Act_Spr, c.last);
        EXPECT_EQ(std::make_pair(editor.s().In_CaseX, editor.s().In_CaseY), c.cell);
        EXPECT_EQ(WhitePixels(editor.form.Img_Mini, {0, 0, 32, 32}), Points{});
        EXPECT_EQ(ToUtf8(editor.form.Edit_ActSpr.text()), c.file);
    }
}

TEST(SpriteSheet, AnEmptyCodeRangeDrawsNothingButStillSelectsSpriteOne) {
    Sheet sheet("32,32,5,4\n" + std::string(32, '#') + "\n");
    EXPECT_EQ(test::CellSummary(sheet.form.Img_Input), std::vector<std::string>(7, ".........."));
    EXPECT_EQ(test::Art(sheet.form.Img_Mini, {0, 0, 32, 32}),
              std::vector<std::string>(32, std::string(32, '.')));
    EXPECT_EQ(sheet.s().Act_Spr, 1);
    EXPECT_EQ(ToUtf8(sheet.form.Edit_ActSpr.text()), "41");
}

} // namespace
} // namespace trovik
