// Start-up on any sprite font, then what a user does next: pointing and
// clicking all over the sheet, clicks and drags on the map (also far past its
// edges), and a map holding sprite numbers the font never had.
// Start-up may stop at the font with a failure; the window opens all the same,
// so the user's actions run in either case.

#include "core/failure/failure.h"
#include "fuzz/fuzz_support.h"

#include <climits>

using namespace trovik;

namespace {

struct Point {
    std::int32_t x, y;
};

// Runs one event handler as the window does: a failure ends it, nothing else.
template <class Handler> void Run(Handler handler) {
    try {
        handler();
    } catch (const Failure&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool configured =
        (fuzz::WriteFile("Trovik.ini", "W\n65\nS\n66\nF\n41\nFont\nfont.txt\n"), true);
    (void)configured;
    fuzz::WriteFile("font.txt", data, size);

    // One window for the whole run: new pictures for every input would cost
    // more than the input. Start-up blanks the map and the sheet before it
    // draws; only the preview can keep the last input's sprite, when start-up
    // stops at the font, and painting copies it without reading it.
    static fuzz::Editor e;
    e.resetState();
    TForm1& f = e.form;
    Run([&] { f.FormCreate(); });

    // The sheet: moves arrive only over the image, 320 x 224.
    for (const Point p :
         {Point{0, 0}, {319, 223}, {31, 31}, {32, 0}, {100, 50}, {288, 192}, {0, 223}}) {
        Run([&] { f.Img_InputMouseMove({}, p.x, p.y); });
        Run([&] { f.Img_InputClick(); });
    }
    for (int y = 0; y <= 32; ++y)
        if (f.Img_Mini.pixel(32, y) != kWhite || f.Img_Mini.pixel(y, 32) != kWhite)
            fuzz::Broken("the preview's last column or row is not white");

    // The map: a click, then a captured drag that leaves the image on every side.
    const ShiftState left{false, false, false, true, false, false};
    Run([&] { f.Img_OutMouseMove({}, 40, 40); });
    Run([&] { f.Img_OutMouseDown(MouseButton::Left, left, 40, 40); });
    Run([&] { f.Img_OutClick(); });
    Run([&] { f.Img_OutMouseUp(MouseButton::Left, {}, 40, 40); });
    Run([&] { f.Img_OutMouseDown(MouseButton::Left, left, 5, 5); });
    for (const Point p : {Point{5, 5},
                          {-1, -1},
                          {-33, 10},
                          {479, 383},
                          {480, 384},
                          {200, -5000},
                          {INT_MAX, INT_MIN},
                          {INT_MIN, INT_MAX},
                          {250, 100}}) {
        Run([&] { f.Img_OutMouseMove(left, p.x, p.y); });
    }
    Run([&] { f.Img_OutClick(); });
    Run([&] { f.Img_OutMouseUp(MouseButton::Left, {}, 250, 100); });

    // Sprite numbers a level file can hold whatever the font declares.
    EditorState& s = e.s();
    const std::int32_t numbers[] = {0,       -1,           1,          255, 256, INT_MAX,
                                    INT_MIN, s.First_Char, s.Last_Char};
    int k = 0;
    for (int row = 1; row <= LevelMap::kRows; ++row)
        for (int column = 1; column <= LevelMap::kColumns; ++column)
            s.Level_Map.at(row, column) = numbers[k++ % std::size(numbers)];
    Run([&] { f.Redraw_Level(); });
    return 0;
}
