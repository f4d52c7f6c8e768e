/*
 * Covers the thumbnail path of trovik-level: LocalPath keeps a path and decodes a file URI to its
 * bytes, or refuses it, and ScaleToGrey averages a 1-bit picture into grey no larger than a size.
 * The thumbnail command runs end to end through leveltool::Run and is decoded with libspng.
 * WriteDirectly replaces the output in place, does not follow a link and leaves a device where it
 * is. Refusals arrive as ToolError, whose text is compared whole.
 */
#include "leveltool/command_line.h"
#include "leveltool/thumbnail.h"
#include "leveltool/tool_error.h"
#include "tests/leveltool/leveltool_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trovik {
namespace {

using leveltool::LocalPath;
using leveltool::ScaleToGrey;
using leveltool::ToolError;

TEST(ThumbnailInput, PathsStayAndFileUrisAreDecodedToTheirBytes) {
    const struct {
        std::string input, path;
    } cases[] = {
        {"levels/cave.lvl", "levels/cave.lvl"},
        {"/home/ann/a b.lvl", "/home/ann/a b.lvl"},
        {"a:b.lvl", "a:b.lvl"}, // a name with a colon, not a scheme
        {"file:///home/ann/a%20b%C3%A9.lvl", "/home/ann/a b\xC3\xA9.lvl"},
        {"file:///x/%25%2f%2F.lvl", "/x/%//.lvl"},
        {"file:///x/%ff.lvl", "/x/\xff.lvl"}, // bytes, whatever their encoding
        {"file://localhost/x.lvl", "/x.lvl"},
        {"FILE:///x.lvl", "/x.lvl"},
        {"file:/x.lvl", "/x.lvl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Percent escapes become raw bytes (%20 a space, %C3%A9 two bytes, %2f a slash), the
        // scheme matches in any case, an empty or localhost host means this machine, and file:/
        // with one slash is read too.
        EXPECT_EQ(LocalPath(c.input), c.path);
    }
}

TEST(ThumbnailInput, OnlyLocalFilesAreRead) {
    const struct {
        std::string input, message;
    } cases[] = {
        {"http://example.org/a.lvl", "not a local file; only paths and file:// URIs are read"},
        {"smb://server/share/a.lvl", "not a local file; only paths and file:// URIs are read"},
        {"file://server/a.lvl", "the file is on the host 'server'; only local files are read"},
        {"file://", "a file URI without a path"},
        {"file:///a.lvl?x=1", "a file URI with a query or fragment"},
        {"file:///a%2.lvl", "'%' is not followed by two hexadecimal digits"},
        {"file:///a%g0.lvl", "'%' is not followed by two hexadecimal digits"},
        {"file:///a%2", "'%' is not followed by two hexadecimal digits"},
        {"file:///a%00.lvl", "the path holds a NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        try {
            LocalPath(c.input);
            ADD_FAILURE() << "accepted";
        } catch (const ToolError& error) {
            // Each refusal reads as the input, a colon and a space, then the reason.
            EXPECT_EQ(std::string(error.what()), c.input + ": " + c.message);
        }
    }
}

// A picture from rows of '#' (white) and '.' (black).
Picture Drawn(const std::vector<std::string>& rows) {
    Picture picture(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, rows[y][x] == '#' ? kWhite : kBlack);
    return picture;
}

TEST(ThumbnailScale, EachPixelIsTheMeanOfWhatItCovers) {
    const struct {
        std::vector<std::string> picture;
        int size;
        int width, height;
        std::vector<std::uint8_t> grey;
    } cases[] = {
        // Whole pixels: 2 x 2 blocks.
        {{"##..", "#..."}, 2, 2, 1, {191, 0}},
        // Each output pixel covers one and a half: 1 + 0.5 of the middle.
        {{"#.#"}, 2, 2, 1, {170, 170}},
        {{"##."}, 2, 2, 1, {255, 85}},
        // Down too: a column of 3 into 2.
        {{"#", "#", "."}, 2, 1, 2, {255, 85}},
        // Never up: a picture smaller than the size stays as it is.
        {{"#.", ".#"}, 128, 2, 2, {255, 0, 0, 255}},
        // The short side in proportion, rounded: 5 x 2 to 2 x 1 (0.8).
        {{"#####", "....."}, 2, 2, 1, {128, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture[0] + " to " + std::to_string(c.size));
        // A 4 x 2 picture to size 2 gives 2 x 1, and its left pixel covers three white pixels of
        // four: 255 x 3 / 4 = 191.25, so 191. A 5 x 2 picture to size 2 gets a height of 0.8,
        // rounded to 1, and a mean of 127.5, so 128.
        const leveltool::GreyImage image = ScaleToGrey(Drawn(c.picture), c.size);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pixels, c.grey);
    }
}

TEST(ThumbnailScale, TheMapKeepsItsAspect) {
    const Picture map(480, 384);
    const struct {
        int size, width, height;
    } cases[] = {{128, 128, 102}, {256, 256, 205},  {479, 479, 383},
                 {480, 480, 384}, {1024, 480, 384}, {1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The long side takes the size and the short one 0.8 of it, rounded: 128 gives 102.4, so
        // 102, and 256 gives 204.8, so 205. A size above 480 keeps 480 x 384, and size 1 still
        // gives one line.
        const leveltool::GreyImage image = ScaleToGrey(map, c.size);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
    }
    const leveltool::GreyImage tall = ScaleToGrey(Picture(384, 480), 128);
    EXPECT_EQ(tall.width, 102);
    EXPECT_EQ(tall.height, 128);
}

// Checks the header for 8-bit greyscale and hands back the width and height through the references
// before decoding.
std::vector<std::uint8_t> DecodeGrey(const std::string& png, int& width, int& height) {
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0),
                                                                      &spng_ctx_free);
    spng_ihdr header{};
    EXPECT_EQ(spng_set_png_buffer(context.get(), png.data(), png.size()), 0);
    EXPECT_EQ(spng_get_ihdr(context.get(), &header), 0);
    EXPECT_EQ(header.bit_depth, 8);
    EXPECT_EQ(header.color_type, SPNG_COLOR_TYPE_GRAYSCALE);
    width = static_cast<int>(header.width);
    height = static_cast<int>(header.height);
    std::size_t size = 0;
    EXPECT_EQ(spng_decoded_image_size(context.get(), SPNG_FMT_PNG, &size), 0);
    std::vector<std::uint8_t> pixels(size);
    EXPECT_EQ(spng_decode_image(context.get(), pixels.data(), size, SPNG_FMT_PNG, 0), 0);
    return pixels;
}

struct Result {
    int status = -1;
    std::vector<std::string> messages;
};

Result Thumbnail(const std::string& folder, const std::string& input, const std::string& output,
                 const std::string& size = "128") {
    Result result;
    std::string out;
    test::GatheredMessages messages;
    // The folder search finds nothing, so only --folder supplies the program folder.
    result.status = leveltool::Run({"thumbnail", "--folder", folder, "--size", size, input, output},
                                   out, messages, {nullptr, nullptr, "/nonexistent/trovik-level"});
    result.messages = messages.lines;
    return result;
}

// Cells of sprite 5 (its top-left 5 pixels white, and its last column) and
// one cell (0, 0) of sprite 70: a thumbnail 4 times smaller has one pixel
// per 4 x 4 block, 255 x (white pixels) / 16.
TEST(ThumbnailCommand, WritesTheMapScaledDownInGreyAndNothingElse) {
    const test::ProgramFolder program = test::SampleLikeFolder();
    test::TempFolder files;
    std::vector<int> cells = test::Cells(45);
    // With first sprite number 41, file numbers are sprite numbers plus 40: 45 names sprite 5 and
    // 110 names sprite 70.
    cells[0] = 110;
    files.write("a b\xC3\xA9.lvl", test::LevelText(cells));
    // The URI's %20 and %C3%A9 must decode to the file name's space and two bytes; size 120 is a
    // quarter of the map's 480, so each thumbnail pixel covers a 4 x 4 block.
    const Result result = Thumbnail(program.path(), "file://" + files.path() + "/a%20b%C3%A9.lvl",
                                    files.file("a.png"), "120");
    ASSERT_EQ(result.status, 0);
    EXPECT_TRUE(result.messages.empty());
    // Only the level and a.png remain, so no temporary file is left beside the output.
    EXPECT_EQ(files.names(), (std::vector<std::string>{"a b\xC3\xA9.lvl", "a.png"}));
    int width = 0, height = 0;
    const std::vector<std::uint8_t> grey = DecodeGrey(files.read("a.png"), width, height);
    ASSERT_EQ(width, 120);
    ASSERT_EQ(height, 96);
    // Cell (1, 0), pixels 32 to 63: row 0 of the thumbnail is lines 0 to 3,
    // whose line 0 has 5 white pixels from x = 32, and all have x = 63.
    EXPECT_EQ(grey[8], (4 * 255 + 8) / 16);  // x 32-35: 4 white
    EXPECT_EQ(grey[9], (1 * 255 + 8) / 16);  // x 36-39: 1 white
    EXPECT_EQ(grey[10], 0);                  // x 40-43
    EXPECT_EQ(grey[15], (4 * 255 + 8) / 16); // x 60-63: the last column
    EXPECT_EQ(grey[120 + 9], 0);             // lines 4-7, x 36-39
    // Sprite 70 lights every column of its first line, so this block holds 4 white pixels; its lit
    // last column falls at x = 31, outside the block.
    EXPECT_EQ(grey[0], (4 * 255 + 8) / 16);  // cell (0, 0), sprite 70: line 0 white
}

TEST(ThumbnailCommand, AFailureWritesNoFile) {
    const test::ProgramFolder program = test::SampleLikeFolder();
    test::TempFolder files;
    // The first field holds a number and the second does not, so the message points at 1:2 after
    // the file name.
    files.write("bad.lvl", "105 : x : \r\n");
    const struct {
        std::string input, output, message;
    } cases[] = {
        {files.file("bad.lvl"), files.file("a.png"),
         files.file("bad.lvl") + ":1:2: the field holds no number the editor reads: \" x \": "
                                 "''x'' n'est pas une valeur entière valide."},
        {"https://example.org/a.lvl", files.file("a.png"),
         "trovik-level: https://example.org/a.lvl: not a local file; only paths and file:// "
         "URIs are read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Result result = Thumbnail(program.path(), c.input, c.output);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.messages, std::vector<std::string>{c.message});
        // Neither failure leaves a.png or any other file behind.
        EXPECT_EQ(files.names(), std::vector<std::string>{"bad.lvl"});
    }
}

TEST(ThumbnailWrite, ReplacesTheFileInPlaceOrSaysWhyNot) {
    test::TempFolder files;
    files.write("a.png", "an older thumbnail, longer than the new one");
    // The new content is shorter than the old, so reading back exactly "new" shows the old tail
    // was cut, and the folder shows no extra file.
    leveltool::WriteDirectly(files.file("a.png"), "new");
    EXPECT_EQ(files.read("a.png"), "new");
    EXPECT_EQ(files.names(), std::vector<std::string>{"a.png"});
    try {
        leveltool::WriteDirectly(files.file("absent/a.png"), "new");
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const ToolError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write " + files.file("absent/a.png") + ": No such file or directory");
    }
}

// A link at the output's name is not followed: the file it leads to, which
// is not the thumbnail's, stays as it was, and so does the link.
TEST(ThumbnailWrite, ALinkAtTheOutputIsNotFollowed) {
    test::TempFolder files;
    files.write("level.lvl", "the user's level");
    // The link's relative target resolves in the same folder, to level.lvl.
    ASSERT_EQ(::symlink("level.lvl", files.file("a.png").c_str()), 0);
    EXPECT_THROW(leveltool::WriteDirectly(files.file("a.png"), "new"), ToolError);
    EXPECT_EQ(files.read("level.lvl"), "the user's level");
    struct stat status {};
    ASSERT_EQ(::lstat(files.file("a.png").c_str(), &status), 0);
    // lstat does not follow the link, so this shows the link itself is still there.
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// A device the output was sent to is never removed when the write fails.
TEST(ThumbnailWrite, AFailedWriteToADeviceLeavesIt) {
    // Every write to /dev/full fails for lack of space; stat afterwards shows the device is still
    // there.
    EXPECT_THROW(leveltool::WriteDirectly("/dev/full", "x"), ToolError);
    struct stat status {};
    EXPECT_EQ(::stat("/dev/full", &status), 0);
}

} // namespace
} // namespace trovik
