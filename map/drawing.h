#pragma once

// The map picture: a 32-pixel cell for each of the level's 15 x 12 cells,
// each drawn from the sprite store, and the base level.

#include "core/picture/picture.h"
#include "core/state/editor_state.h"

#include <cstdint>

namespace trovik {

inline constexpr int kMapWidth = LevelMap::kColumns * kCellSize;
inline constexpr int kMapHeight = LevelMap::kRows * kCellSize;

// Draws sprite `sprite` into the map cell (cellX, cellY) of a grid of the
// sprites' own size: white for on pixels, black for off ones when `opaque`
// (otherwise those keep the picture's pixel). Only the part of the cell
// inside the picture is drawn.
void DrawSpriteInCell(Picture& map, const EditorState& S, std::int32_t sprite, std::int32_t cellX,
                      std::int32_t cellY, bool opaque);

// Draws every cell of `level`, opaque.
void DrawLevel(Picture& map, const EditorState& S, const LevelMap& level);

// A wall border around a field of sand.
void BuildBaseLevel(LevelMap& level, std::int32_t wall, std::int32_t sand);

} // namespace trovik
