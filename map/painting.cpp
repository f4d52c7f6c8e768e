/*
 * Turns pointer positions into kCellSize map cells and paints one cell into both the map picture
 * and the level.
 */
#include "map/painting.h"

namespace trovik {

MapCell MapCellAt(std::int32_t x, std::int32_t y) {
    return {x / kCellSize, y / kCellSize};
}

void PaintCell(Picture& map, Picture& preview, LevelMap& level, MapCell cell, std::int32_t sprite) {
    // The cell is widened first, so adding 1 to it cannot overflow int32.
    if (!LevelMap::contains(std::int64_t{cell.y} + 1, std::int64_t{cell.x} + 1)) return;
    map.copyRect(std::int64_t{cell.x} * kCellSize, std::int64_t{cell.y} * kCellSize, preview,
                 {0, 0, kCellSize, kCellSize});
    level.at(cell.y + 1, cell.x + 1) = sprite;
}

} // namespace trovik
