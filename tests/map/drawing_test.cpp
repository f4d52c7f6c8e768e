/*
 * Checks how the form draws sprites from the store onto its 480 x 384 map picture, and how it
 * builds the base level from two text fields. Each test builds a Map, or a BaseMap with 32 x 32
 * wall and sand sprites. The Map fixes the map at 15 x 12 cells, fills the picture grey and puts
 * pixels straight into the store through s(). The test then calls Draw_Sprite_In_Case,
 * Redraw_Level, Base_Level or Button1Click. It compares the picture through test::Art or
 * test::CellSummary, and the map through test::Describe.
 */
#include "core/failure/failure.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace trovik {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr Colour kGrey = 0xFF808080u; // never drawn by the editor: shows as '?'

// An editor with the 15 x 12 map, a grey map picture and sprites put straight
// into the store.
struct Map : test::Editor {
    // Only the sprite size varies between Maps; with width 4 and height 3, cell (x, y) starts at
    // pixel (4x, 3y).
    Map(std::int32_t width, std::int32_t height) {
        s().Map_Width = 15;
        s().Map_Height = 12;
        s().Spr_Width = width;
        s().Spr_Height = height;
        form.Img_Out.fillRect(form.Img_Out.bounds(), kGrey);
    }
    // Rows of '#' (on) and anything else (off), from column 1 and line 1.
    void sprite(int code, const std::vector<std::string>& rows) {
        // Line i and character j of rows set line i + 1 and column j + 1, since the store counts
        // from 1; only the characters given are set.
        for (std::size_t line = 0; line < rows.size(); ++line)
            for (std::size_t column = 0; column < rows[line].size(); ++column)
                s().Sprites.set(code, static_cast<std::int64_t>(column + 1),
                                static_cast<std::int64_t>(line + 1), rows[line][column] == '#');
    }
    void fillMap(std::int32_t number) {
        for (int row = 1; row <= 12; ++row)
            for (int column = 1; column <= 15; ++column)
                s().Level_Map.at(row, column) = number;
    }
};

// Cell (2, 1) of a 4 x 3 sprite covers x 8 to 11 and y 3 to 5; the area 7 to 12 by 2 to 6 adds a
// one-pixel ring that must stay grey.
TEST(MapDrawing, DrawsOneCellOpaqueOrTransparent) {
    const std::vector<std::string> pattern{"#..#", ".##.", "#..."};
    const std::vector<std::string> opaque{"??????", "?#..#?", "?.##.?", "?#...?", "??????"};
    const std::vector<std::string> transparent{"??????", "?#??#?", "??##??", "?#????", "??????"};
    const std::vector<std::string> white{"??????", "?####?", "?####?", "?####?", "??????"};
    const std::vector<std::string> black{"??????", "?....?", "?....?", "?....?", "??????"};
    const std::vector<std::string> untouched(5, "??????");
    const struct {
        const char* name;
        std::int32_t sprite, mode;
        std::vector<std::string> art; // around cell (2, 1): pixels 8-11 by 3-5
    } cases[] = {
        {"opaque", 7, 0, opaque},
        {"transparent", 7, 1, transparent},
        {"any mode but 0 is transparent", 7, -1, transparent},
        {"a sprite with no on pixel, opaque", 9, 0, black},
        {"a sprite with no on pixel, transparent", 9, 1, untouched},
        {"the last code of the store", 255, 0, white},
        // Numbers outside the store draw as empty sprites, whatever codes 1
        // and 255 hold.
        {"number 0", 0, 0, black},
        {"number 256", 256, 0, black},
        {"number -1", -1, 0, black},
        {"the largest number", kMax, 0, black},
        {"the smallest number", kMin, 0, black},
        {"outside the store, transparent", 256, 1, untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map map(4, 3);
        map.sprite(7, pattern);
        // Codes 1 and 255, the ends of the store, are filled white, so a number outside 1 to 255
        // that landed on either would draw '#' instead of the expected black.
        map.sprite(1, {"####", "####", "####"});
        map.sprite(255, {"####", "####", "####"});
        map.form.Draw_Sprite_In_Case(c.sprite, 2, 1, c.mode);
        // Opaque mode writes every sprite pixel, '#' for on and '.' for off; any other mode writes
        // only the on pixels and leaves the rest grey.
        EXPECT_EQ(test::Art(map.form.Img_Out, {7, 2, 13, 7}), c.art);
        // Nothing else of the picture is touched.
        EXPECT_EQ(test::Art(map.form.Img_Out, {12, 0, 480, 384}),
                  std::vector<std::string>(384, std::string(468, '?')));
        EXPECT_EQ(test::Art(map.form.Img_Out, {0, 0, 7, 384}),
                  std::vector<std::string>(384, "???????"));
    }
}

TEST(MapDrawing, DrawsNothingForASpriteSizeOfZeroOrLess) {
    const struct {
        std::int32_t width, height;
    } cases[] = {{0, 3}, {4, 0}, {-4, 3}, {4, -3}, {-4, -3}, {kMin, kMin}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Map map(c.width, c.height);
        map.sprite(7, {"#..#", ".##.", "#..."});
        // Cells -1 to 2 in both modes cover negative, zero and positive positions; with a width or
        // height of zero or less none may write a pixel, even at kMin by kMin.
        for (const std::int32_t cell : {-1, 0, 1, 2})
            for (const std::int32_t mode : {0, 1})
                map.form.Draw_Sprite_In_Case(7, cell, cell, mode);
        EXPECT_EQ(test::CellSummary(map.form.Img_Out),
                  std::vector<std::string>(12, std::string(15, '?')));
    }
}

// The store holds 60 columns and 60 lines; wider or taller sprites draw the
// rest as off pixels, and only the part of a cell inside the picture counts.
TEST(MapDrawing, CountsColumnsAndLinesPastTheStoreAsOff) {
    const std::string on60(60, '#'), off10(10, '.');
    const struct {
        const char* name;
        std::int32_t width, height, caseX, caseY;
        Rect area;
        std::vector<std::string> art;
    } cases[] = {
        {"70 wide, cell 0",
         70,
         2,
         0,
         0,
         {58, 0, 72, 3},
         {"##..........??", "##..........??", "??????????????"}},
        {"70 wide, cell 1",
         70,
         2,
         1,
         0,
         {68, 0, 142, 2},
         {"??" + on60 + off10 + "??", "??" + on60 + off10 + "??"}},
        {"70 high, cell 0",
         2,
         70,
         0,
         0,
         {0, 58, 3, 72},
         {"##?", "##?", "..?", "..?", "..?", "..?", "..?", "..?", "..?", "..?", "..?", "..?", "???",
          "???"}},
        {"two billion wide and high, cell 0",
         2000000000,
         2000000000,
         0,
         0,
         {58, 58, 62, 62},
         {"##..", "##..", "....", "...."}},
        {"two billion wide and high, bottom-right corner",
         2000000000,
         2000000000,
         0,
         0,
         {478, 382, 480, 384},
         {"..", ".."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map map(c.width, c.height);
        // All 60 x 60 pixels of code 1 are on, so any '.' in the art comes from a column or line
        // past the store.
        for (int column = 1; column <= 60; ++column)
            for (int line = 1; line <= 60; ++line)
                map.s().Sprites.set(1, column, line, 1);
        // With width 70, cell 1 starts at x 70: x 70 to 129 are store columns 1 to 60 and draw on,
        // x 130 to 139 are columns 61 to 70 and draw off, and x 68, 69, 140 and 141 stay grey.
        map.form.Draw_Sprite_In_Case(1, c.caseX, c.caseY, 0);
        EXPECT_EQ(test::Art(map.form.Img_Out, c.area), c.art);
    }
}

// With a two-billion size, cell 1 begins at x 2000000000 and cell -1 ends at 0; for kMax and kMin
// the product of cell and size passes the 32-bit range, and still no pixel may be drawn.
TEST(MapDrawing, CellsOfAHugeSpriteOffThePictureDrawNothing) {
    const struct {
        std::int32_t caseX, caseY;
    } cases[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {kMax, kMax}, {kMin, kMin}, {kMin, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.caseX) + "," + std::to_string(c.caseY));
        Map map(2000000000, 2000000000);
        map.s().Sprites.set(1, 1, 1, 1);
        map.form.Draw_Sprite_In_Case(1, c.caseX, c.caseY, 0);
        EXPECT_EQ(test::CellSummary(map.form.Img_Out),
                  std::vector<std::string>(12, std::string(15, '?')));
    }
}

// Redraw_Level draws Level_Map row r, column c opaque at x = (c - 1) times the sprite width and y
// = (r - 1) times the sprite height.
TEST(MapDrawing, RedrawsOnAGridOfTheSpriteSize) {
    Map map(3, 2);
    map.sprite(2, {"#..", "..#"});
    map.sprite(3, {"###", "#.#"});
    map.sprite(4, {".#.", "###"});
    map.fillMap(1); // sprite 1 is empty: black
    map.s().Level_Map.at(1, 1) = 2;
    map.s().Level_Map.at(1, 2) = 4;
    map.s().Level_Map.at(12, 15) = 3;
    map.s().Level_Map.at(12, 14) = 300; // no such sprite: black
    map.form.Redraw_Level();
    EXPECT_EQ(test::Art(map.form.Img_Out, {0, 0, 8, 3}),
              (std::vector<std::string>{"#...#...", "..####..", "........"}));
    // The map ends at 45 x 24 pixels; the rest keeps its old pixels.
    EXPECT_EQ(test::Art(map.form.Img_Out, {38, 20, 48, 26}),
              (std::vector<std::string>{".......???", ".......???", "....###???", "....#.#???",
                                        "??????????", "??????????"}));
    EXPECT_EQ(test::Art(map.form.Img_Out, {479, 383, 480, 384}), std::vector<std::string>{"?"});
}

// One character per 32-pixel cell: the wall sprite 65 is all on and the sand sprite 66 all off, so
// the base level shows a ring of '#' around '.'.
const std::vector<std::string> kBasePicture{
    "###############", "#.............#", "#.............#", "#.............#",
    "#.............#", "#.............#", "#.............#", "#.............#",
    "#.............#", "#.............#", "#.............#", "###############",
};

const char* const kBaseMap = "65 65 65 65 65 65 65 65 65 65 65 65 65 65 65\n"
                             "65 66 66 66 66 66 66 66 66 66 66 66 66 66 65\n"
                             "65 66 66 66 66 66 66 66 66 66 66 66 66 66 65\n"
                             "65 66 66 66 66 66 66 66 66 66 66 66 66 66 65\n"
                             "65 66 66 66 66 66 66 66 66 66 66 66 66 66 65\n"
                             "65 66 66 66 66 66 66 66 66 66 66 66 66 66 65\n"
                             "65 66 66 66 66 66 66 66 66 66 66 66 66 66 65\n"
                             "65 66 66 66 66 66 66 66 66 66 66 66 66 66 65\n"
                             "65 66 66 66 66 66 66 66 66 66 66 66 66 66 65\n"
                             "65 66 66 66 66 66 66 66 66 66 66 66 66 66 65\n"
                             "65 66 66 66 66 66 66 66 66 66 66 66 66 66 65\n"
                             "65 65 65 65 65 65 65 65 65 65 65 65 65 65 65\n";

// 32 x 32 sprites: the wall (65) all on, the sand (66) all off.
struct BaseMap : Map {
    BaseMap() : Map(32, 32) {
        for (int column = 1; column <= 32; ++column)
            for (int line = 1; line <= 32; ++line)
                s().Sprites.set(65, column, line, 1);
        s().Init_Done = true;
    }
};

// The fields " $41" and "0x42" give the same map as 65 and 66, so a leading blank and both hex
// prefixes are read as integers.
TEST(BaseLevel, BuildsAWallBorderAroundSandAndDrawsIt) {
    const struct {
        const char* name;
        Text wall, sand;
        bool button; // through the "Base Level" button rather than directly
    } cases[] = {
        {"decimal fields", u"65", u"66", false},
        {"other integer forms", u" $41", u"0x42", false},
        {"the button", u"65", u"66", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BaseMap map;
        // Whatever the map held before is replaced.
        map.fillMap(132);
        map.s().Level_Map.at(5, 5) = 9;
        map.form.Edit_Wall_Spr_Num.setText(c.wall);
        map.form.Edit_Sand_Spr_Num.setText(c.sand);
        if (c.button)
            map.form.Button1Click();
        else
            map.form.Base_Level();
        EXPECT_EQ(test::Describe(map.s().Level_Map), kBaseMap);
        EXPECT_EQ(test::CellSummary(map.form.Img_Out), kBasePicture);
    }
}

TEST(BaseLevel, ReadsTheFieldsAnewEachTime) {
    BaseMap map;
    map.form.Base_Level();
    map.form.Edit_Wall_Spr_Num.setText(u"66");
    map.form.Edit_Sand_Spr_Num.setText(u"65");
    // The second call swaps the numbers, so the border becomes sand, all off, and the inside wall,
    // all on, in both the map and the picture.
    map.form.Button1Click();
    EXPECT_EQ(test::CellSummary(map.form.Img_Out),
              (std::vector<std::string>{"...............", ".#############.", ".#############.",
                                        ".#############.", ".#############.", ".#############.",
                                        ".#############.", ".#############.", ".#############.",
                                        ".#############.", ".#############.", "..............."}));
    EXPECT_EQ(map.s().Level_Map.at(1, 1), 66);
    EXPECT_EQ(map.s().Level_Map.at(2, 2), 65);
    EXPECT_EQ(map.s().Level_Map.at(11, 14), 65);
    EXPECT_EQ(map.s().Level_Map.at(12, 15), 66);
}

TEST(BaseLevel, DoesNothingBeforeStartUpIsDone) {
    BaseMap map;
    map.s().Init_Done = false;
    map.fillMap(132);
    // Neither field holds an integer, yet no failure is raised: the Init_Done check comes before
    // the fields are read.
    map.form.Edit_Wall_Spr_Num.setText(u"wall");
    map.form.Edit_Sand_Spr_Num.setText(u"");
    const LevelMap before = map.s().Level_Map;
    EXPECT_EQ(test::FailureOf([&] { map.form.Base_Level(); }), u"(no failure)");
    EXPECT_EQ(test::FailureOf([&] { map.form.Button1Click(); }), u"(no failure)");
    EXPECT_EQ(map.s().Level_Map, before);
    EXPECT_EQ(test::CellSummary(map.form.Img_Out),
              std::vector<std::string>(12, std::string(15, '?')));
}

// Both fields are read before any cell is written, so a bad one leaves Level_Map and the picture
// as they were; with both bad, the wall field is the one reported.
TEST(BaseLevel, ABadFieldFailsBeforeAnyCellChanges) {
    const struct {
        Text wall, sand;
        Text message;
    } cases[] = {
        {u"6 5", u"66", u"''6 5'' n'est pas une valeur entière valide"},
        {u"65 ", u"66", u"''65 '' n'est pas une valeur entière valide"},
        {u"65", u"", u"'''' n'est pas une valeur entière valide"},
        {u"65", u"\t66", u"''\t66'' n'est pas une valeur entière valide"},
        {u"x", u"y", u"''x'' n'est pas une valeur entière valide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.message));
        BaseMap map;
        map.fillMap(132);
        map.s().Level_Map.at(2, 3) = 7;
        const LevelMap before = map.s().Level_Map;
        map.form.Edit_Wall_Spr_Num.setText(c.wall);
        map.form.Edit_Sand_Spr_Num.setText(c.sand);
        // A trailing blank, a leading tab and an empty field are all refused, and the message
        // wraps the field's text in doubled quotes.
        EXPECT_EQ(test::FailureOf([&] { map.form.Button1Click(); }), c.message);
        EXPECT_EQ(map.s().Level_Map, before);
        EXPECT_EQ(test::CellSummary(map.form.Img_Out),
                  std::vector<std::string>(12, std::string(15, '?')));
    }
}

} // namespace
} // namespace trovik
