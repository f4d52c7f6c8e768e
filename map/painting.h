#pragma once

// Painting the map with the pointer: the preview's sprite copied into the
// cell under it, and the current sprite stored in the level.

#include "core/picture/picture.h"
#include "core/state/editor_state.h"

#include <cstdint>

namespace trovik {

// A map cell, counted from 0 at the top left; a pointer dragged past the
// map's edges gives cells outside it, negative ones included.
struct MapCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The cell under a pointer position on the map: always 32-pixel cells.
MapCell MapCellAt(std::int32_t x, std::int32_t y);

// Copies the preview's top-left 32 x 32 pixels into `cell` of the map picture
// and stores `sprite` there in the level. A cell outside the map has no place
// in it, so nothing is painted.
void PaintCell(Picture& map, Picture& preview, LevelMap& level, MapCell cell, std::int32_t sprite);

} // namespace trovik
