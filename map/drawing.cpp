/*
 * Draws a level into the map picture and builds the starting level. DrawLevel hands each cell's
 * sprite number to DrawSpriteInCell, which places it by the font's sprite size. BuildBaseLevel
 * rewrites every level entry.
 */
#include "map/drawing.h"

namespace trovik {

void DrawSpriteInCell(Picture& map, const EditorState& S, std::int32_t sprite, std::int32_t cellX,
                      std::int32_t cellY, bool opaque) {
    const std::int64_t width = S.Spr_Width;
    const std::int64_t height = S.Spr_Height;
    DrawSprite(map, S.Sprites, sprite, cellX * width, cellY * height, width, height, opaque);
}

void DrawLevel(Picture& map, const EditorState& S, const LevelMap& level) {
    // Level entries are indexed from 1 and picture cells from 0, so cell (x, y) shows entry (y +
    // 1, x + 1).
    for (std::int32_t y = 0; y < LevelMap::kRows; ++y)
        for (std::int32_t x = 0; x < LevelMap::kColumns; ++x)
            DrawSpriteInCell(map, S, level.at(y + 1, x + 1), x, y, true);
}

void BuildBaseLevel(LevelMap& level, std::int32_t wall, std::int32_t sand) {
    constexpr std::int32_t rows = LevelMap::kRows;
    constexpr std::int32_t columns = LevelMap::kColumns;
    for (std::int32_t x = 0; x < columns; ++x) {
        level.at(1, x + 1) = wall;
        level.at(rows, x + 1) = wall;
    }
    // The side walls skip the first and last rows, which the loop above already set.
    for (std::int32_t y = 1; y <= rows - 2; ++y) {
        level.at(y + 1, 1) = wall;
        level.at(y + 1, columns) = wall;
    }
    for (std::int32_t x = 1; x <= columns - 2; ++x)
        for (std::int32_t y = 1; y <= rows - 2; ++y)
            level.at(y + 1, x + 1) = sand;
}

} // namespace trovik
