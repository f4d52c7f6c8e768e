// A line's end is found among the control characters, 16 bytes at a time: at
// every place in those blocks, only an LF, a CR LF or a byte 26 ends a line,
// a lone CR is dropped, and any other control character is text.

#include "core/textfile/text_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trovik {
namespace {

TEST(TextFileLineScan, OnlyLineEndsEndALineWhereverTheyLieInABlock) {
    const struct {
        const char* name;
        std::string control;
        bool dropped; // a lone CR
    } cases[] = {{"tab", "\t", false},
                 {"NUL", std::string(1, '\0'), false},
                 {"unit separator", "\x1f", false},
                 {"lone CR", "\r", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        std::vector<Text> expected;
        // Lines of 1 to 70 bytes with the control at each place, ending with
        // each of the line ends in turn.
        const char* const ends[] = {"\n", "\r\n", "\x1a"};
        int k = 0;
        for (std::size_t length = 1; length <= 70; ++length)
            for (std::size_t at = 0; at < length; ++at, ++k) {
                std::string line(length, 'a');
                line.replace(at, 1, c.control);
                file += line + ends[k % 3];
                if (c.dropped) line.erase(at, 1);
                expected.push_back(FromUtf8(line));
            }
        expected.push_back(u"");

        test::TempFolder folder;
        folder.write("in.txt", file);
        TextFile text;
        text.assign(TextPath(folder, "in.txt"));
        text.openForReading();
        std::vector<Text> lines;
        for (std::size_t i = 0; i < expected.size(); ++i)
            lines.push_back(text.readLine());
        text.close();
        EXPECT_EQ(lines, expected);
    }
}

} // namespace
} // namespace trovik
