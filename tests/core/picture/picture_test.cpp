/*
 * Checks Picture's white start on first use, its whole fills and its blocks clipped to the
 * picture. Both the pixels and the rectangle takeChanged returns are compared. Every case makes
 * its own picture, and setup writes are taken with takeChanged first, so only the operation under
 * test is reported.
 */
#include "core/picture/picture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trovik {
namespace {

// Neither black nor white, so an untouched pixel stands apart from both; test::Art shows it as
// '?'.
constexpr Colour kGrey = 0xFF808080u;

// A fresh picture starts white on its first use, whatever that use is; only
// what the first operation writes differs from white.
TEST(Picture, FirstUseStartsWhite) {
    struct Case {
        std::string what;
        std::function<void(Picture&)> first;
        Rect written; // in black
        // Always the whole picture: the white start counts as a change, even when the first write
        // lands wholly outside.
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
             // Writes nothing, yet the picture still comes into being, all white.
             p.fillRect({10, 10, 20, 20}, kBlack);
         },
         {},
         {0, 0, 6, 4}},
        {"one pixel", [](Picture& p) { p.setPixel(5, 3, kBlack); }, {5, 3, 6, 4}, {0, 0, 6, 4}},
        {"a block",
         [](Picture& p) {
             const Colour block[] = {kBlack, kBlack};
             p.drawBlock(2, 1, block, 2, 1);
         },
         {2, 1, 4, 2},
         {0, 0, 6, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture picture(6, 4);
        c.first(picture);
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
    // Clears the change left by setPixel, so the expected rectangle comes from the fill alone.
    picture.takeChanged();
    picture.fillRect(picture.bounds(), kGrey);
    for (Colour c : picture.pixels())
        EXPECT_EQ(c, kGrey);
    EXPECT_EQ(picture.takeChanged(), (Rect{0, 0, 5, 5}));
}

// A block lands with its top-left pixel where asked, row after row; only what
// lies inside the picture is written and reported changed.
TEST(Picture, BlocksAreWrittenClippedToThePicture) {
    // The block is row-major and three wide. In the art '#' is white and '.' black, so drawn at
    // (1, 1) its rows read '#.#' and '..#'. At (-1, -1) only the second row's last two pixels,
    // '.#', land on row 0.
    const Colour block[] = {kWhite, kBlack, kWhite, // 3 x 2
                            kBlack, kBlack, kWhite};
    const std::string grey(6, '?');
    const struct {
        const char* name;
        std::int64_t left, top;
        bool transparentBlack;
        std::vector<std::string> art;
        Rect changed;
    } cases[] = {
        {"inside", 1, 1, false, {grey, "?#.#??", "?..#??", grey}, {1, 1, 4, 3}},
        {"past the top-left corner", -1, -1, false, {".#????", grey, grey, grey}, {0, 0, 2, 1}},
        {"past the bottom-right corner", 4, 3, false, {grey, grey, grey, "????#."}, {4, 3, 6, 4}},
        {"wholly outside", 6, 0, false, {grey, grey, grey, grey}, {}},
        {"black as the transparent colour",
         1,
         1,
         true,
         {grey, "?#?#??", "???#??", grey},
         {1, 1, 4, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture(6, 4);
        picture.fillRect(picture.bounds(), kGrey);
        picture.takeChanged();
        picture.drawBlock(c.left, c.top, block, 3, 2,
                          c.transparentBlack ? std::optional<Colour>(kBlack) : std::nullopt);
        EXPECT_EQ(test::Art(picture, picture.bounds()), c.art);
        EXPECT_EQ(picture.takeChanged(), c.changed);
    }
}

} // namespace
} // namespace trovik
