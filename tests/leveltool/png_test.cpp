/*
 * Tests EncodePng and EncodeGreyPng by decoding what they write: the 1-bit pictures with the
 * fixtures' ReadPng and the 8-bit grey images with libspng. The tests check the size, every pixel,
 * how a scale repeats pixels, how small the largest map stays, and which arguments are refused.
 */
#include "leveltool/png.h"
#include "tests/leveltool/leveltool_fixtures.h"

#include <gtest/gtest.h>
#include <memory>
#include <spng.h>

namespace trovik {
namespace {

using leveltool::EncodePng;

// An 11 x 3 picture: rows that do not fill their last byte.
Picture Pattern() {
    // A width of 11 leaves five unused bits in each row's second byte, so a padding mistake would
    // show in the rows read back.
    Picture picture(11, 3);
    picture.fillRect(picture.bounds(), kBlack);
    for (int x = 0; x < 11; x += 2)
        picture.setPixel(x, 0, kWhite);
    picture.setPixel(10, 1, kWhite);
    picture.fillRect({0, 2, 4, 3}, kWhite);
    return picture;
}

TEST(Png, HoldsEveryPixelOfThePicture) {
    const test::Png png = test::ReadPng(EncodePng(Pattern(), 1));
    EXPECT_EQ(png.width, 11);
    EXPECT_EQ(png.height, 3);
    EXPECT_EQ(png.rows, (std::vector<std::string>{"#.#.#.#.#.#", "..........#", "####......."}));
}

TEST(Png, AScaleRepeatsEachPixelAcrossAndDown) {
    for (const int scale : {2, 3, 8}) {
        SCOPED_TRACE(scale);
        const test::Png png = test::ReadPng(EncodePng(Pattern(), scale));
        ASSERT_EQ(png.width, 11 * scale);
        ASSERT_EQ(png.height, 3 * scale);
        const std::vector<std::string> one = test::ReadPng(EncodePng(Pattern(), 1)).rows;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x)
                ASSERT_EQ(png.rows[y][x], one[y / scale][x / scale]) << x << ", " << y;
    }
}

// At the largest scale the map is 15360 x 12288 pixels; compressed as its
// rows come, it stays small.
TEST(Png, TheLargestScaleOfTheMapStaysCompact) {
    Picture map(480, 384);
    map.fillRect(map.bounds(), kBlack);
    map.fillRect({32, 32, 64, 64}, kWhite);
    // 480 x 384 is 15 x 12 cells of 32 pixels; the expected 15360 x 12288 makes kMaxScale 32.
    const std::string bytes = EncodePng(map, leveltool::kMaxScale);
    // A PNG's width and height are the big-endian words at offset 16, after the 8-byte signature
    // and the IHDR chunk's length and type.
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x3c\0\0\0\x30\0", 8)); // 15360 x 12288
    // Unpacked, each 15360-pixel row takes 1921 bytes, about 23.6 MB in all, so the bound only
    // holds if the rows are compressed.
    EXPECT_LT(bytes.size(), 100000u);
}

TEST(Png, RefusesAScaleOutOfRange) {
    EXPECT_THROW(EncodePng(Pattern(), 0), std::invalid_argument);
    EXPECT_THROW(EncodePng(Pattern(), leveltool::kMaxScale + 1), std::invalid_argument);
}

// The grey image's bytes back, decoded by libspng's own reader.
std::vector<std::uint8_t> DecodeGrey(const std::string& png, spng_ihdr& header) {
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0),
                                                                      &spng_ctx_free);
    EXPECT_EQ(spng_set_png_buffer(context.get(), png.data(), png.size()), 0);
    EXPECT_EQ(spng_get_ihdr(context.get(), &header), 0);
    std::size_t size = 0;
    // SPNG_FMT_PNG keeps the file's own format, one byte per 8-bit grey pixel, so the result
    // compares directly with the bytes given to the encoder.
    EXPECT_EQ(spng_decoded_image_size(context.get(), SPNG_FMT_PNG, &size), 0);
    std::vector<std::uint8_t> pixels(size);
    EXPECT_EQ(spng_decode_image(context.get(), pixels.data(), size, SPNG_FMT_PNG, 0), 0);
    return pixels;
}

// Rows that filters change (a ramp, a repeat, a jump), on an odd width.
TEST(Png, AGreyImageIsEightBitGreyWithEveryByte) {
    const int width = 7, height = 5;
    std::vector<std::uint8_t> grey(width * height);
    for (int i = 0; i < width * height; ++i)
        grey[i] = static_cast<std::uint8_t>(i * 37 % 256);
    grey[3 * width] = 255;
    spng_ihdr header{};
    EXPECT_EQ(DecodeGrey(leveltool::EncodeGreyPng(width, height, grey), header), grey);
    EXPECT_EQ(header.width, 7u);
    EXPECT_EQ(header.height, 5u);
    EXPECT_EQ(header.bit_depth, 8);
    EXPECT_EQ(header.color_type, SPNG_COLOR_TYPE_GRAYSCALE);
}

TEST(Png, RefusesAGreyImageOfAnotherSize) {
    EXPECT_THROW(leveltool::EncodeGreyPng(2, 2, std::vector<std::uint8_t>(3)),
                 std::invalid_argument);
    EXPECT_THROW(leveltool::EncodeGreyPng(0, 2, {}), std::invalid_argument);
}

} // namespace
} // namespace trovik
