#pragma once

// Everything the editor works on. One instance lives for the whole process and
// starts all zero: empty texts, 0, false.

#include "core/picture/sprite_store.h"
#include "core/text/text.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace trovik {

// Map cells and sheet cells are squares of this many pixels on their
// pictures, whatever the sprites' own size.
inline constexpr std::int32_t kCellSize = 32;

// Sprite numbers of the 12 rows x 15 columns of the level, rows from the top,
// both counted from 1.
class LevelMap {
public:
    static constexpr int kRows = 12;
    static constexpr int kColumns = 15;

    static bool contains(std::int64_t row, std::int64_t column) {
        return row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
    }
    std::int32_t& at(std::int64_t row, std::int64_t column) {
        check(row, column);
        return cells_[index(row, column)];
    }
    std::int32_t at(std::int64_t row, std::int64_t column) const {
        check(row, column);
        return cells_[index(row, column)];
    }
    bool operator==(const LevelMap&) const = default;

private:
    static void check(std::int64_t row, std::int64_t column) {
        if (!contains(row, column)) throw std::out_of_range("level map cell outside the map");
    }
    static std::size_t index(std::int64_t row, std::int64_t column) {
        return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
    }
    std::array<std::int32_t, kRows * kColumns> cells_{};
};

// Level files and the current-sprite read-out name a sprite by its file
// number: sprite number + first sprite number - 1. The arithmetic wraps at 32
// bits, so every file number turns back into the sprite number it came from.
inline std::int32_t FileNumber(std::int32_t sprite, std::int32_t firstSpriteNumber) {
    return WrapSub(WrapAdd(sprite, firstSpriteNumber), 1);
}
inline std::int32_t SpriteNumber(std::int32_t fileNumber, std::int32_t firstSpriteNumber) {
    return WrapAdd(WrapSub(fileNumber, firstSpriteNumber), 1);
}

struct EditorState {
    Text Exe_Path;  // folder of the program file, ending with "/"
    Text Ini_File;  // Exe_Path + "Trovik.ini"
    Text Font_File; // Exe_Path + line 8 of the configuration
    Text Map_File;  // the name last confirmed in the Load Map or Save Map dialog

    std::int32_t In_CaseX = 0; // sheet cell under the pointer
    std::int32_t In_CaseY = 0;
    std::int32_t Out_CaseX = 0; // map cell under the pointer
    std::int32_t Out_CaseY = 0;

    std::int32_t Spr_Height = 0;
    std::int32_t Spr_Width = 0;
    std::int32_t First_Char = 0;
    std::int32_t Last_Char = 0;
    SpriteStore Sprites;

    bool Mouse_Down = false;
    std::int32_t Act_Spr = 0; // the current sprite number

    LevelMap Level_Map;
    std::int32_t Map_Width = 0;
    std::int32_t Map_Height = 0;

    bool Init_Done = false;

    std::int32_t Wall_Spr_Num = 0;
    std::int32_t Sand_Spr_Num = 0;
    std::int32_t First_Sprite_Number = 0;
};

} // namespace trovik
