/*
 * Builds the shared fixtures of the level tool's tests: a temporary program folder with a
 * configuration and a generated font, and a runner that calls leveltool::Run with its output and
 * messages captured. It also writes level-file text from 180 cell numbers and holds a small PNG
 * decoder. ReadPng checks every chunk's CRC, joins the IDAT data, inflates it with zlib and turns
 * each unfiltered 1-bit row into '#' and '.'.
 */
#include "tests/leveltool/leveltool_fixtures.h"

#include "leveltool/command_line.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <zlib.h>

namespace trovik::test {

ProgramFolder::ProgramFolder(int height, int width, int firstCode, int count,
                             const std::function<bool(int, int, int)>& pixel,
                             const std::string& first) {
    // Keys and values alternate on CRLF-ended lines; the font entry names font.txt, which the next
    // line writes into the same folder.
    folder.write("Trovik.ini",
                 "Wall\r\n65\r\nSand\r\n66\r\nFirst\r\n" + first + "\r\nFont\r\nfont.txt\r\n");
    folder.write("font.txt", FontFile(height, width, firstCode, count, pixel));
}

bool SampleLikePixel(int code, int column, int line) {
    return (line == 1 && column <= code) || column == 32;
}

ProgramFolder SampleLikeFolder(const std::string& first) {
    return ProgramFolder(32, 32, 1, 70, SampleLikePixel, first);
}

ToolResult RunTool(const std::vector<std::string>& arguments) {
    ToolResult result;
    GatheredMessages messages;
    // The folder search gets no XDG_DATA_HOME, no HOME and a binary under a folder that does not
    // exist, so a program folder comes only from the arguments.
    result.status = leveltool::Run(arguments, result.out, messages,
                                   {nullptr, nullptr, "/nonexistent/bin/trovik-level"});
    result.messages = messages.lines;
    return result;
}

std::vector<int> Cells(int fill) {
    return std::vector<int>(180, fill);
}

std::string LevelText(const std::vector<int>& cells) {
    std::string text;
    for (int row = 0; row < 12; ++row) {
        for (int column = 0; column < 15; ++column) {
            const int n = cells.at(static_cast<std::size_t>(row * 15 + column));
            const std::string digits = std::to_string(n);
            // Numbers 0 to 99 are padded to three digits, so 7 gives "007 : " and 45 gives "045 :
            // "; 110 and negative numbers go out as they are. cells.at throws when fewer than 180
            // are given.
            text += (n >= 0 && n < 10 ? "00" : n >= 0 && n < 100 ? "0" : "") + digits + " : ";
        }
        text += "\r\n";
    }
    return text;
}

namespace {

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

} // namespace

Png ReadPng(const std::string& bytes) {
    if (bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0)
        throw std::runtime_error("no PNG signature");
    Png png;
    std::string idat;
    bool ended = false;
    for (std::size_t at = 8; at < bytes.size();) {
        const std::uint32_t length = BigEndian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        const std::string data = bytes.substr(at + 8, length);
        const std::uint32_t crc = BigEndian(bytes, at + 8 + length);
        // The CRC covers the chunk's type and data but not its length, hence the start at at + 4
        // and length + 4 bytes; the CRC read above has already thrown if the chunk runs past the
        // end.
        const auto* typed = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        if (crc32(0, typed, length + 4) != crc) throw std::runtime_error("bad CRC in " + type);
        if (type == "IHDR") {
            png.width = static_cast<int>(BigEndian(data, 0));
            png.height = static_cast<int>(BigEndian(data, 4));
            if (data.substr(8) != std::string("\x01\x00\x00\x00\x00", 5))
                throw std::runtime_error("not 1-bit grey");
        } else if (type == "IDAT") {
            idat += data;
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!ended) throw std::runtime_error("no IEND");
    // One filter byte per row plus the row's bits rounded up to whole bytes: width 11 gives 1 + 2
    // = 3.
    const std::size_t stride = 1 + (static_cast<std::size_t>(png.width) + 7) / 8;
    std::string raw(stride * static_cast<std::size_t>(png.height), '\0');
    uLongf size = static_cast<uLongf>(raw.size());
    // The buffer has exactly the expected size, so data that inflates to more fails inside
    // uncompress, and data that inflates to less fails the size check.
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                   reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        size != raw.size())
        throw std::runtime_error("bad image data");
    for (int y = 0; y < png.height; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * stride;
        if (raw[start] != 0) throw std::runtime_error("a row with a filter");
        std::string row;
        for (int x = 0; x < png.width; ++x)
            row += (static_cast<unsigned char>(raw[start + 1 + static_cast<std::size_t>(x) / 8]) >>
                    (7 - x % 8)) &
                           1
                       ? '#'
                       : '.';
        png.rows.push_back(row);
    }
    return png;
}

} // namespace trovik::test
