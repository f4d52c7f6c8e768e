#include "core/picture/sprite_store.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trovik {
namespace {

constexpr Colour kGrey = 0xFF808080u;

// Each code keeps its own pixels, and a code never set reads as all off.
TEST(SpriteStore, CodesAreIndependentAndStartOff) {
    SpriteStore store;
    struct Write {
        std::int64_t code, column, line;
    };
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

    const SpriteStore copy = store;
    store.set(5, 60, 60, 0);
    EXPECT_EQ(copy.at(5, 60, 60), 1);
    EXPECT_EQ(store.at(5, 60, 60), 0);
}

// Columns 1 to `width` of a stored row: '#' for on, '.' for off.
std::string StoredRow(const SpriteStore& store, int code, int line, int width) {
    std::string row;
    for (int column = 1; column <= width; ++column)
        row += store.at(code, column, line) == 1 ? '#' : '.';
    return row;
}

// A font line becomes one pixel row: a blank is off, anything else on, and on
// where the line has ended; nothing past the width or the store's 60 columns
// is written.
TEST(SpriteStore, StoresAFontLineAsOneRow) {
    const struct {
        const char* name;
        std::string chars;
        std::int64_t width;
        std::string row; // columns 1 to 6, or to 60 for the widest; '?' not written
    } cases[] = {
        {"blanks off, anything else on", "# x'", 4, "#.##??"},
        {"a short line is on where it has ended", "#", 4, "####??"},
        {"an empty line is all on", "", 3, "###???"},
        {"characters past the width are ignored", "  # ", 2, "..????"},
        {"a width of 0 writes nothing", "# #", 0, "??????"},
        {"a negative width writes nothing", "# #", -5, "??????"},
        {"a width past the store stops at its 60 columns", std::string(70, ' '), 70,
         std::string(60, '.')},
    };
    for (const auto& c : cases)
        for (const char before : {'#', '.'}) {
            SCOPED_TRACE(std::string(c.name) + ", over a row of " + before);
            SpriteStore store;
            for (int column = 1; column <= 60; ++column)
                store.set(9, column, 4, before == '#');
            store.setRow(9, 4, std::string_view(c.chars), c.width);
            std::string expected = c.row;
            std::replace(expected.begin(), expected.end(), '?', before);
            EXPECT_EQ(StoredRow(store, 9, 4, static_cast<int>(c.row.size())), expected);
        }

    // Characters of 16 bits, as a decoded line gives them.
    SpriteStore store;
    store.setRow(9, 4, std::u16string_view(u"\u00e9 \uFFFD"), 4);
    EXPECT_EQ(StoredRow(store, 9, 4, 4), "#.##");

    // Lines 0 and 61 lie outside the store and leave its rows alone.
    for (const int line : {1, 60})
        store.setRow(9, line, std::string_view("# # "), 4);
    store.setRow(9, 0, std::string_view("    "), 4);
    store.setRow(9, 61, std::string_view("    "), 4);
    EXPECT_EQ(StoredRow(store, 9, 1, 4), "#.#.");
    EXPECT_EQ(StoredRow(store, 9, 60, 4), "#.#.");
}

// What drawing pixel by pixel by the rule gives: on pixels white; off pixels
// black when opaque, left grey otherwise; only inside the picture.
std::vector<std::string> ByThePixelRule(const SpriteStore& store, std::int64_t number,
                                        std::int64_t left, std::int64_t top, std::int64_t width,
                                        std::int64_t height, bool opaque) {
    Picture picture(80, 70);
    picture.fillRect(picture.bounds(), kGrey);
    for (std::int64_t line = 1; line <= height; ++line)
        for (std::int64_t column = 1; column <= width; ++column) {
            if (store.at(number, column, line) == 1)
                picture.setPixel(left + column - 1, top + line - 1, kWhite);
            else if (opaque)
                picture.setPixel(left + column - 1, top + line - 1, kBlack);
        }
    return test::Art(picture, picture.bounds());
}

// Every size and place, inside the store's 60 x 60 and past it, for sprites
// that are set, never set and outside the store. Each is drawn twice: a sprite
// drawn again is copied from its ready colours.
TEST(DrawSprite, GivesWhatThePixelRuleGivesAtEverySizeAndPlace) {
    SpriteStore store;
    // Bytes other than 1 are off, 2 among them.
    for (int column = 1; column <= 60; ++column)
        for (int line = 1; line <= 60; ++line)
            store.set(7, column, line, static_cast<std::uint8_t>((column * 7 + line * 3) % 5 % 3));
    const struct {
        std::int64_t width, height;
    } sizes[] = {{1, 1}, {3, 5}, {32, 32}, {60, 60}, {61, 4}, {4, 61}};
    const struct {
        std::int64_t left, top;
    } places[] = {{0, 0}, {10, 20}, {-7, -3}, {75, 66}, {80, 0}, {0, -60}};
    for (const std::int64_t number : {7, 8, 0, 256})
        for (const auto size : sizes)
            for (const auto place : places)
                for (const bool opaque : {true, false})
                    for (const int time : {1, 2}) {
                        SCOPED_TRACE(testing::Message()
                                     << "sprite " << number << ", " << size.width << " x "
                                     << size.height << " at " << place.left << "," << place.top
                                     << (opaque ? ", opaque" : ", transparent") << ", time "
                                     << time);
                        Picture picture(80, 70);
                        picture.fillRect(picture.bounds(), kGrey);
                        picture.takeChanged();
                        DrawSprite(picture, store, number, place.left, place.top, size.width,
                                   size.height, opaque);
                        ASSERT_EQ(test::Art(picture, picture.bounds()),
                                  ByThePixelRule(store, number, place.left, place.top, size.width,
                                                 size.height, opaque));
                        // The part of the cell inside the picture is repainted, whatever it
                        // shows.
                        EXPECT_EQ(picture.takeChanged(),
                                  (Rect{place.left, place.top, place.left + size.width,
                                        place.top + size.height}
                                       .intersected(picture.bounds())));
                    }
}

// A code drawn again is copied from colours made ready earlier; a pixel set
// since, a row stored since, another size or a copy of the store must all show.
TEST(DrawSprite, ShowsWhatTheStoreHoldsNowNotWhenItLastDrew) {
    SpriteStore store;
    store.set(3, 1, 1, 1);
    Picture picture(4, 2);
    picture.fillRect(picture.bounds(), kGrey);
    const auto draw = [&](const SpriteStore& from, std::int64_t width) {
        DrawSprite(picture, from, 3, 0, 0, width, 2, true);
        return test::Art(picture, picture.bounds());
    };
    EXPECT_EQ(draw(store, 2), (std::vector<std::string>{"#.??", "..??"}));
    EXPECT_EQ(draw(store, 2), (std::vector<std::string>{"#.??", "..??"})); // now from its colours

    store.set(3, 2, 2, 1);
    EXPECT_EQ(draw(store, 2), (std::vector<std::string>{"#.??", ".#??"}));

    store.setRow(3, 1, std::string_view(" "), 3);
    EXPECT_EQ(draw(store, 2), (std::vector<std::string>{".#??", ".#??"}));
    EXPECT_EQ(draw(store, 3), (std::vector<std::string>{".##?", ".#.?"}));

    const SpriteStore copy = store;
    store.set(3, 1, 2, 1);
    EXPECT_EQ(draw(copy, 3), (std::vector<std::string>{".##?", ".#.?"}));
    EXPECT_EQ(draw(store, 3), (std::vector<std::string>{".##?", "##.?"}));
}

} // namespace
} // namespace trovik
