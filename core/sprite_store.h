#pragma once

// The sprite store, and drawing a sprite from it into a picture.

#include "core/picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace trovik {

// Sprite pixels by character code 1..255, column 1..60 and line 1..60; 1 is on.
// A code's rows take memory only once one of them is set, and the rows below
// the 32nd only once one of those is: a font fills a few dozen codes, usually
// of 32 lines, and zeroing the whole store at start-up would touch almost a
// megabyte for nothing.
//
// A code drawn more than once also keeps its pixels as colours ready to be
// copied into a picture; they are dropped whenever one of its pixels is set,
// so drawing never shows anything but what the bytes hold.
class SpriteStore {
public:
    static constexpr int kCodes = 255;
    static constexpr int kColumns = 60;
    static constexpr int kLines = 60;

    static bool contains(std::int64_t code, std::int64_t column, std::int64_t line) {
        return code >= 1 && code <= kCodes && column >= 1 && column <= kColumns && line >= 1 &&
               line <= kLines;
    }
    // 0 outside the store.
    std::uint8_t at(std::int64_t code, std::int64_t column, std::int64_t line) const {
        if (!contains(code, column, line)) return 0;
        const std::vector<std::uint8_t>& pixels = codes_[static_cast<std::size_t>(code - 1)].pixels;
        const std::size_t i = index(column, line);
        return i < pixels.size() ? pixels[i] : 0;
    }
    // Ignored outside the store.
    void set(std::int64_t code, std::int64_t column, std::int64_t line, std::uint8_t value) {
        if (!contains(code, column, line)) return;
        row(code, line)[column - 1] = value;
    }
    // One pixel row of a sprite from the characters of a font line: columns 1
    // to `width` (60 at most), a blank off, any other character on, and on
    // where the line has ended. Ignored outside the store.
    template <class Char>
    void setRow(std::int64_t code, std::int64_t line, std::basic_string_view<Char> chars,
                std::int64_t width);

    // The top-left `width` x `height` pixels of a code in the store (each
    // 1..60) as colours, row after row: white where the store holds 1, black
    // elsewhere. Valid until the code's pixels change or another size is asked
    // for. The first time a code is asked for, nothing (nullptr): a code drawn
    // once, as the sheet draws each at start-up, is not worth the memory.
    const Colour* readyColours(std::int64_t code, std::int64_t width, std::int64_t height) const;

private:
    struct Code {
        std::vector<std::uint8_t> pixels;    // rows of kColumns; past its end: 0
        mutable std::vector<Colour> colours; // empty until drawn twice
        mutable std::int64_t coloursWidth = 0;
        mutable std::int64_t coloursHeight = 0;
        mutable bool drawn = false;
    };

    // A row follows another, so a row of the file is stored in one go.
    static std::size_t index(std::int64_t column, std::int64_t line) {
        return static_cast<std::size_t>((line - 1) * kColumns + (column - 1));
    }
    // The kColumns bytes of a row about to be written; the code's colours no
    // longer hold.
    // Room is made for the game's 32 lines first, and for all 60 once a row
    // below them is set.
    std::uint8_t* row(std::int64_t code, std::int64_t line) {
        Code& c = codes_[static_cast<std::size_t>(code - 1)];
        const std::size_t rows = line <= kUsualLines ? kUsualLines : kLines;
        if (c.pixels.size() < rows * kColumns) {
            c.pixels.reserve(rows * kColumns);
            c.pixels.resize(rows * kColumns);
        }
        c.colours.clear();
        return c.pixels.data() + index(1, line);
    }
    static constexpr int kUsualLines = 32;

    std::array<Code, kCodes> codes_;
};

template <class Char>
void SpriteStore::setRow(std::int64_t code, std::int64_t line, std::basic_string_view<Char> chars,
                         std::int64_t width) {
    if (width <= 0 || !contains(code, 1, line)) return;
    const auto columns = static_cast<std::size_t>(std::min<std::int64_t>(width, kColumns));
    const std::size_t given = std::min(columns, chars.size());
    std::uint8_t* pixels = row(code, line);
    for (std::size_t i = 0; i < given; ++i)
        pixels[i] = chars[i] != Char(' ');
    std::fill(pixels + given, pixels + columns, std::uint8_t{1});
}

// Draws sprite `number` as the `width` x `height` pixels from (left, top):
// white where the store holds 1; elsewhere black when `opaque`, otherwise the
// picture's pixel stays. Numbers outside the store, and columns and lines past
// its 60, are off. Only the part inside the picture is visited. A sprite with
// ready colours is copied row by row, any other decided pixel by pixel.
void DrawSprite(Picture& picture, const SpriteStore& store, std::int64_t number, std::int64_t left,
                std::int64_t top, std::int64_t width, std::int64_t height, bool opaque);

} // namespace trovik
