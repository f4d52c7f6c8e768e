#pragma once

// The sprite store, and drawing a sprite from it into a picture.

#include "core/picture/picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace trovik {

// Sprite pixels by character code 1..255, column 1..60 and line 1..60; 1 is on,
// and any other value stored is off. A pixel is one bit: a line of a sprite is
// one 64-bit word, column c its bit c - 1. The store is 120 KiB of the
// editor's state, which starts zero without being written (ui/main.cpp), so a
// font touches only the lines it fills: 9 pages for the sample font.
//
// A code drawn more than once also keeps its pixels as colours ready to be
// copied into a picture; they are dropped whenever one of its pixels is set,
// so drawing never shows anything but what the store holds.
class SpriteStore {
public:
    static constexpr int kCodes = 255;
    static constexpr int kColumns = 60;
    static constexpr int kLines = 60;

    static bool contains(std::int64_t code, std::int64_t column, std::int64_t line) {
        return code >= 1 && code <= kCodes && column >= 1 && column <= kColumns && line >= 1 &&
               line <= kLines;
    }
    // 1 for an on pixel, 0 for an off one and outside the store.
    std::uint8_t at(std::int64_t code, std::int64_t column, std::int64_t line) const {
        if (!contains(code, column, line)) return 0;
        return (lines_[slot(code, line)] >> (column - 1)) & 1u;
    }
    // Ignored outside the store.
    void set(std::int64_t code, std::int64_t column, std::int64_t line, std::uint8_t value) {
        if (!contains(code, column, line)) return;
        const std::uint64_t bit = std::uint64_t{1} << (column - 1);
        std::uint64_t& bits = lines_[slot(code, line)];
        bits = value == 1 ? bits | bit : bits & ~bit;
        ready_[static_cast<std::size_t>(code - 1)].colours.clear();
    }
    // One pixel row of a sprite from the characters of a font line: columns 1
    // to `width` (60 at most), a blank off, any other character on, and on
    // where the line has ended. Ignored outside the store.
    template <class Char>
    void setRow(std::int64_t code, std::int64_t line, std::basic_string_view<Char> chars,
                std::int64_t width);
    // The same row from its characters' pixels: the line has `given`
    // characters, and bit c - 1 of `notBlank` is set where character c is not
    // a blank.
    void setRowBits(std::int64_t code, std::int64_t line, std::uint64_t notBlank, std::size_t given,
                    std::int64_t width) {
        if (width <= 0 || !contains(code, 1, line)) return;
        const auto columns = static_cast<std::size_t>(std::min<std::int64_t>(width, kColumns));
        const std::uint64_t written = (std::uint64_t{1} << columns) - 1;
        const std::uint64_t inLine = (std::uint64_t{1} << std::min(given, columns)) - 1;
        std::uint64_t& bits = lines_[slot(code, line)];
        bits = (bits & ~written) | (written & ~inLine) | (notBlank & inLine);
        ready_[static_cast<std::size_t>(code - 1)].colours.clear();
    }

    // The top-left `width` x `height` pixels of a code in the store (each
    // 1..60) as colours, row after row: white for on, black for off. From its
    // second draw on, a code keeps them until its pixels change or another
    // size is asked for. The first time, they are made in a scratch block that
    // the next call reuses: the sheet draws every code once at start-up, and a
    // block of its own for each would be memory for nothing.
    const Colour* colours(std::int64_t code, std::int64_t width, std::int64_t height) const;

private:
    struct Ready {
        std::vector<Colour> colours; // empty until drawn twice
        std::int64_t width = 0;
        std::int64_t height = 0;
        bool drawn = false;
    };

    static std::size_t slot(std::int64_t code, std::int64_t line) {
        return static_cast<std::size_t>((code - 1) * kLines + (line - 1));
    }
    void render(std::int64_t code, std::int64_t width, std::int64_t height,
                std::vector<Colour>& colours) const;

    std::array<std::uint64_t, kCodes * kLines> lines_{};
    mutable std::array<Ready, kCodes> ready_;
    mutable std::vector<Colour> scratch_;
};

template <class Char>
void SpriteStore::setRow(std::int64_t code, std::int64_t line, std::basic_string_view<Char> chars,
                         std::int64_t width) {
    const std::size_t given = std::min<std::size_t>(chars.size(), kColumns);
    std::uint64_t notBlank = 0;
    for (std::size_t i = 0; i < given; ++i)
        notBlank |= std::uint64_t{chars[i] != Char(' ')} << i;
    setRowBits(code, line, notBlank, given, width);
}

// Draws sprite `number` as the `width` x `height` pixels from (left, top):
// white where the store holds 1; elsewhere black when `opaque`, otherwise the
// picture's pixel stays. Numbers outside the store, and columns and lines past
// its 60, are off. Only the part inside the picture is visited. Within the
// store's bounds the sprite's colours are copied row by row; past them it is
// decided pixel by pixel.
void DrawSprite(Picture& picture, const SpriteStore& store, std::int64_t number, std::int64_t left,
                std::int64_t top, std::int64_t width, std::int64_t height, bool opaque);

} // namespace trovik
