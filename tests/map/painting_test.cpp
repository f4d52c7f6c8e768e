/*
 * Checks how pointer events on the map picture paint cells of Level_Map with Act_Spr and copy the
 * preview Img_Mini onto them. Send passes each Event to the form's handlers. A move records the
 * cell under the pointer in Out_CaseX, Out_CaseY and the read-outs, and a left press starts a drag
 * during which each move onto a map cell paints it. A click, and the left release that ends a
 * drag, paint the last recorded cell when it lies on the map, while another button's press or
 * release ends the drag. Each case then compares the results with MapWith and PictureWith.
 */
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
constexpr std::int32_t kCurrent = 7; // Act_Spr while painting
constexpr std::int32_t kFill = 132;  // what the map holds before painting

using Cells = std::vector<std::pair<int, int>>; // map cells (x, y)

// A black map of 132s and an asymmetric preview: black with four white pixels,
// and its unused last column and row white.
struct Painter : test::Editor {
    Painter() {
        s().Map_Width = 15;
        s().Map_Height = 12;
        // Painting copies 32-pixel cells whatever the sprite size.
        s().Spr_Width = 8;
        s().Spr_Height = 8;
        s().Act_Spr = kCurrent;
        form.Img_Out.fillRect(form.Img_Out.bounds(), kBlack);
        for (int row = 1; row <= 12; ++row)
            for (int column = 1; column <= 15; ++column)
                s().Level_Map.at(row, column) = kFill;
        form.Img_Mini.fillRect(form.Img_Mini.bounds(), kWhite);
        form.Img_Mini.fillRect({0, 0, 32, 32}, kBlack);
        // White at (0, 0), (31, 0) and (31, 31) and a pixel at (5, 3) break every symmetry, so a
        // flipped or shifted copy fails to match.
        for (const auto& [x, y] : Cells{{0, 0}, {31, 0}, {5, 3}, {31, 31}})
            form.Img_Mini.setPixel(x, y, kWhite);
    }

    // One character per map cell: 'P' a copy of the preview's 32 x 32
    // pixels, '.' all black, '?' anything else.
    std::vector<std::string> picture() const {
        std::vector<std::string> rows;
        for (int row = 0; row < 12; ++row) {
            std::string line;
            for (int column = 0; column < 15; ++column) {
                bool preview = true, black = true;
                for (int y = 0; y < 32; ++y) {
                    for (int x = 0; x < 32; ++x) {
                        const Colour c = form.Img_Out.pixel(32 * column + x, 32 * row + y);
                        preview = preview && c == form.Img_Mini.pixel(x, y);
                        black = black && c == kBlack;
                    }
                }
                // Preview is tested first; since the preview holds white pixels a copy is never
                // all black, so 'P' and '.' cannot both fit.
                line += preview ? 'P' : black ? '.' : '?';
            }
            rows.push_back(line);
        }
        return rows;
    }
};

std::vector<std::string> PictureWith(const Cells& painted) {
    std::vector<std::string> rows(12, std::string(15, '.'));
    for (const auto& [x, y] : painted)
        rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 'P';
    return rows;
}

std::string MapWith(const Cells& painted) {
    LevelMap map;
    for (int row = 1; row <= 12; ++row)
        for (int column = 1; column <= 15; ++column)
            map.at(row, column) = kFill;
    for (const auto& [x, y] : painted)
        map.at(y + 1, x + 1) = kCurrent;
    return test::Describe(map);
}

// One pointer event on the map, as the window delivers it.
struct Event {
    enum Kind { Down, Move, Up, Click } kind;
    MouseButton button = MouseButton::Left;
    std::int32_t x = 0, y = 0;
};
Event Press(MouseButton button = MouseButton::Left) {
    return {Event::Down, button, 5, 5};
}
Event Release(MouseButton button = MouseButton::Left) {
    return {Event::Up, button, 5, 5};
}
Event MoveTo(std::int32_t x, std::int32_t y) {
    return {Event::Move, MouseButton::Left, x, y};
}
// A click carries no point: Img_OutClick acts on the cell the last move recorded, which is (0, 0)
// before any move.
Event Click() {
    return {Event::Click};
}

void Send(Painter& painter, const Event& event) {
    switch (event.kind) {
    case Event::Down:
        painter.form.Img_OutMouseDown(event.button, {}, event.x, event.y);
        break;
    case Event::Move:
        painter.form.Img_OutMouseMove({}, event.x, event.y);
        break;
    case Event::Up:
        painter.form.Img_OutMouseUp(event.button, {}, event.x, event.y);
        break;
    case Event::Click:
        painter.form.Img_OutClick();
        break;
    }
}

// In the drag case, moves to (10, 10), (40, 10), (70, 10), (75, 50) and (200, 50) give cells (0,
// 0), (1, 0), (2, 0), (2, 1) and (6, 1) by dividing each coordinate by 32. The final move to (300,
// 300) shows (9, 9) in the read-outs but paints nothing, since the release ended the drag.
TEST(MapPainting, PaintsTheCellsOfClicksAndDrags) {
    const auto Right = MouseButton::Right;
    const auto Middle = MouseButton::Middle;
    const struct {
        const char* name;
        std::vector<Event> events;
        Cells painted;
        std::string outX, outY; // the read-outs at the end
    } cases[] = {
        {"a click paints the cell of the last move",
         {MoveTo(100, 70), Click()},
         {{3, 2}},
         "3",
         "2"},
        {"a click before any move paints cell (0, 0)", {Click()}, {{0, 0}}, "0", "0"},
        {"a repeated click paints the same cell",
         {MoveTo(479, 383), Click(), Click()},
         {{14, 11}},
         "14",
         "11"},
        {"moves without a press paint nothing",
         {MoveTo(10, 10), MoveTo(200, 200), MoveTo(479, 383)},
         {},
         "14",
         "11"},
        {"a drag paints every reported cell and the release paints the last again",
         {Press(), MoveTo(10, 10), MoveTo(40, 10), MoveTo(70, 10), MoveTo(75, 50), MoveTo(200, 50),
          Click(), Release(), MoveTo(300, 300)},
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {6, 1}},
         "9",
         "9"},
        {"a right press during a drag stops it; the click still paints",
         {Press(), MoveTo(10, 10), Press(Right), MoveTo(40, 10), MoveTo(70, 10), Click(), Release(),
          MoveTo(100, 10)},
         {{0, 0}, {2, 0}},
         "3",
         "0"},
        {"a middle press during a drag stops it",
         {Press(), MoveTo(10, 10), Press(Middle), MoveTo(40, 10), Release(Middle), MoveTo(70, 10)},
         {{0, 0}},
         "2",
         "0"},
        {"the release of another button ends the drag",
         {Press(), MoveTo(10, 10), Release(Right), MoveTo(40, 10)},
         {{0, 0}},
         "1",
         "0"},
        {"a release outside the map ends the drag without a click",
         {Press(), MoveTo(10, 10), MoveTo(-40, 10), Release(), MoveTo(40, 40)},
         {{0, 0}},
         "1",
         "1"},
        {"a new left press paints again",
         {Press(), MoveTo(10, 10), Press(Right), MoveTo(40, 10), Release(Right), Press(),
          MoveTo(70, 10), Release()},
         {{0, 0}, {2, 0}},
         "2",
         "0"},
        {"up to 31 pixels left of or above the map is still column or row 0",
         {Press(), MoveTo(-1, -1), MoveTo(-31, 100), MoveTo(100, -31), Release()},
         {{0, 0}, {0, 3}, {3, 0}},
         "3",
         "0"},
    };
    // A fresh Painter per case, so no drag or recorded cell carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Painter painter;
        for (const Event& event : c.events)
            Send(painter, event);
        EXPECT_EQ(test::Describe(painter.s().Level_Map), MapWith(c.painted));
        EXPECT_EQ(painter.picture(), PictureWith(c.painted));
        // The read-outs show the cell of the last move, even when that move painted nothing.
        EXPECT_EQ(ToUtf8(painter.form.Edit_OutX.text()), c.outX);
        EXPECT_EQ(ToUtf8(painter.form.Edit_OutY.text()), c.outY);
    }
}

TEST(MapPainting, CopiesExactlyTheTopLeft32PixelsOfThePreview) {
    Painter painter;
    Send(painter, MoveTo(40, 40));
    Send(painter, Click());
    // Cell (1, 1) and a pixel of its neighbours on each side.
    const std::string black(34, '.');
    std::vector<std::string> expected(34, black);
    expected[1] = ".#" + std::string(30, '.') + "#.";
    expected[4] = "......#" + std::string(27, '.');
    expected[32] = "." + std::string(31, '.') + "#.";
    EXPECT_EQ(test::Art(painter.form.Img_Out, {31, 31, 65, 65}), expected);
}

// A cell is the pixel divided by 32, truncated toward zero: -31 gives 0, -32 and -63 give -1, kMin
// gives exactly -67108864 and kMax gives 67108863.
TEST(MapPainting, PointerMovesShowTheMapCell) {
    const struct {
        std::int32_t x, y;
        std::int32_t column, row;
        std::string outX, outY;
    } cases[] = {
        {0, 0, 0, 0, "0", "0"},
        {479, 383, 14, 11, "14", "11"},
        {31, 32, 0, 1, "0", "1"},
        {-1, -31, 0, 0, "0", "0"},
        {-32, -63, -1, -1, "-1", "-1"},
        {480, 384, 15, 12, "15", "12"},
        {-100000, 1000000, -3125, 31250, "-3125", "31250"},
        {kMin, kMax, -67108864, 67108863, "-67108864", "67108863"},
    };
    // One Painter serves every case, since moves without a press never paint.
    Painter painter;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Send(painter, MoveTo(c.x, c.y));
        EXPECT_EQ(painter.s().Out_CaseX, c.column);
        EXPECT_EQ(painter.s().Out_CaseY, c.row);
        EXPECT_EQ(ToUtf8(painter.form.Edit_OutX.text()), c.outX);
        EXPECT_EQ(ToUtf8(painter.form.Edit_OutY.text()), c.outY);
    }
    EXPECT_EQ(test::Describe(painter.s().Level_Map), MapWith({}));
    EXPECT_EQ(painter.picture(), PictureWith({}));
}

// During a drag the pointer can report cells beyond the map: they have no
// place in Level_Map, so nothing is painted, but the read-outs show them.
TEST(MapPainting, ADragBeyondTheEdgesPaintsNothingOutsideTheMap) {
    const struct {
        std::int32_t x, y;
        std::string outX, outY;
    } cases[] = {
        {-32, 100, "-1", "3"},
        {100, -32, "3", "-1"},
        {480, 10, "15", "0"},
        {10, 384, "0", "12"},
        {500, -50, "15", "-1"},
        {-33, -33, "-1", "-1"},
        {3679, 0, "114", "0"},
        {kMin, kMax, "-67108864", "67108863"},
        {kMax, kMin, "67108863", "-67108864"},
    };
    // The drag starts on the map's last cell (14, 11), which every later check expects to be the
    // only painted cell.
    Painter painter;
    Send(painter, Press());
    Send(painter, MoveTo(479, 383));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Send(painter, MoveTo(c.x, c.y));
        EXPECT_EQ(ToUtf8(painter.form.Edit_OutX.text()), c.outX);
        EXPECT_EQ(ToUtf8(painter.form.Edit_OutY.text()), c.outY);
        // The click paints the recorded cell, here off the map, so Level_Map and the picture stay
        // as they were.
        Send(painter, Click()); // as if the button came up there
        EXPECT_EQ(test::Describe(painter.s().Level_Map), MapWith({{14, 11}}));
        EXPECT_EQ(painter.picture(), PictureWith({{14, 11}}));
    }
    // Back over the map, the drag goes on painting.
    Send(painter, MoveTo(-31, -31));
    EXPECT_EQ(test::Describe(painter.s().Level_Map), MapWith({{14, 11}, {0, 0}}));
    EXPECT_EQ(painter.picture(), PictureWith({{14, 11}, {0, 0}}));
}

} // namespace
} // namespace trovik
