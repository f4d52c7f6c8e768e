#pragma once

// A level as a Tiled map: a TMX file of one tile layer over a tileset whose
// image holds the font's sprites as the editor draws them.
//
// Tile id t of the tileset is sprite number t + 1 for the sprites 1 to the
// font's last, black where the font fills no sprite, as the editor draws
// them; with the tileset's first gid 1, a cell's gid is its sprite number.
// A sprite number the tileset does not reach (0, negative, past the font)
// gets a black tile of its own after those. Every tile carries its sprite
// number as the property "sprite number", which is what the import reads.

#include "core/picture.h"
#include "leveltool/headless_editor.h"

#include <string>

namespace trovik::leveltool {

inline constexpr int kTilesetColumns = 10; // as the sprite sheet's pick grid
inline constexpr int kMaxTileEdge = 60;    // the sprite store's lines and columns

struct TiledMap {
    std::string tmx;
    Picture tileset;
};

// The map of the level the editor holds, its tileset image referenced as
// `tilesetImage`, relative to the map's folder. Raises ToolError for sprites
// of no size or larger than the store (60 x 60).
TiledMap ExportTiledMap(HeadlessEditor& editor, const std::string& tilesetImage);

// `text` with the five characters XML reserves escaped, for an attribute.
std::string XmlEscaped(const std::string& text);

} // namespace trovik::leveltool
