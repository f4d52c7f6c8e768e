/*
 * Checks that a Picture's first operation starts it from white and that takeChanged reports what
 * was repainted, and that SpriteStore codes keep separate pixels and copies stay apart. Each case
 * builds a fresh picture, applies one call, then compares every pixel against an expected black
 * rectangle.
 */
#include "core/editor_state.h"
#include "core/picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace trovik {
namespace {

constexpr Colour kGrey = 0xFF808080u;

// A fresh picture starts white on its first use, whatever that use is; only
// what the first operation writes differs from white.
TEST(Picture, FirstUseStartsWhite) {
    // written is the rectangle expected in black after the call; changed is what takeChanged must
    // return.
    struct Case {
        std::string what;
        std::function<void(Picture&)> first;
        Rect written; // in black
        Rect changed;
    };
    const std::vector<Case> cases = {
        {"fill of the whole picture",
         [](Picture& p) { p.fillRect(p.bounds(), kBlack); },
         {0, 0, 6, 4},
         {0, 0, 6, 4}},
        {"fill past every edge",
         [](Picture& p) {
             p.fillRect({-3, -3, 90, 90}, kBlack);
         },
         {0, 0, 6, 4},
         {0, 0, 6, 4}},
        {"fill of a part",
         [](Picture& p) {
             p.fillRect({1, 1, 3, 2}, kBlack);
         },
         {1, 1, 3, 2},
         {0, 0, 6, 4}},
        {"fill outside",
         [](Picture& p) {
             // A fill wholly outside writes no pixel, yet changed is still the whole picture,
             // because the first use turns every pixel white.
             p.fillRect({10, 10, 20, 20}, kBlack);
         },
         {},
         {0, 0, 6, 4}},
        {"one pixel", [](Picture& p) { p.setPixel(5, 3, kBlack); }, {5, 3, 6, 4}, {0, 0, 6, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture picture(6, 4);
        c.first(picture);
        // exists() must hold after any first call, even one that writes nothing.
        ASSERT_TRUE(picture.exists());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= c.written.left && x < c.written.right &&
                                    y >= c.written.top && y < c.written.bottom;
                EXPECT_EQ(picture.pixel(x, y), inside ? kBlack : kWhite) << x << "," << y;
            }
        EXPECT_EQ(picture.takeChanged(), c.changed);
    }
}

TEST(Picture, WholeFillOverAnExistingPictureReplacesEveryPixel) {
    Picture picture(5, 5);
    picture.setPixel(2, 2, kBlack);
    // Clears the change from setPixel so that only the fill's change is checked.
    picture.takeChanged();
    picture.fillRect(picture.bounds(), kGrey);
    for (Colour c : picture.pixels())
        EXPECT_EQ(c, kGrey);
    EXPECT_EQ(picture.takeChanged(), (Rect{0, 0, 5, 5}));
}

// Each code keeps its own pixels, and a code never set reads as all off.
TEST(SpriteStore, CodesAreIndependentAndStartOff) {
    SpriteStore store;
    struct Write {
        std::int64_t code, column, line;
    };
    // Five writes, but code 6 is turned back off below, so four pixels stay on.
    const std::vector<Write> writes = {{1, 1, 1}, {5, 60, 60}, {5, 1, 60}, {255, 60, 1}, {6, 2, 3}};
    for (const Write& w : writes)
        store.set(w.code, w.column, w.line, 1);
    store.set(6, 2, 3, 0); // written back to off
    store.set(0, 1, 1, 1); // outside: ignored
    store.set(256, 1, 1, 1);
    store.set(7, 61, 1, 1);
    int on = 0;
    for (std::int64_t code = 0; code <= 256; ++code)
        for (std::int64_t column = 0; column <= 61; ++column)
            for (std::int64_t line = 0; line <= 61; ++line)
                on += store.at(code, column, line);
    EXPECT_EQ(on, 4);
    for (const Write& w : {writes[0], writes[1], writes[2], writes[3]})
        EXPECT_EQ(store.at(w.code, w.column, w.line), 1)
            << w.code << "," << w.column << "," << w.line;

    // The copy is taken before the change and must keep its own pixels.
    const SpriteStore copy = store;
    store.set(5, 60, 60, 0);
    EXPECT_EQ(copy.at(5, 60, 60), 1);
    EXPECT_EQ(store.at(5, 60, 60), 0);
}

} // namespace
} // namespace trovik
