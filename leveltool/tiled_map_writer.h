#pragma once

// A level as a Tiled map: a TMX or JSON file of one tile layer over a
// tileset whose image holds the font's sprites as the editor draws them.
//
// Tile id t of the tileset is sprite number t + 1 for the sprites 1 to the
// font's last, black where the font fills no sprite, as the editor draws
// them; with the tileset's first gid 1, a cell's gid is its sprite number.
// A sprite number the tileset does not reach (0, negative, past the font)
// gets a black tile of its own after those. Every tile carries its sprite
// number as the property "sprite number", which is what the import reads.

#include "core/picture/picture.h"
#include "core/state/editor_state.h"
#include "leveltool/program_folder.h"

#include <string>
#include <string_view>

namespace trovik::leveltool {

// Tiled's two map formats: TMX (XML) and JSON (.tmj).
enum class MapFormat { Tmx, Json };

struct TiledMap {
    std::string text; // the map file, in the format asked for
    Picture tileset;
};

// The map of `level`, drawn with the folder's font, its tileset image
// referenced as `tilesetImage`, relative to the map's folder; ten tiles to a
// row, as the sprite sheet's pick grid. Raises ToolError for sprites of no
// size or larger than the store (60 x 60), and for an image name that is not
// UTF-8, which neither format can hold.
TiledMap ExportTiledMap(const LoadedFolder& folder, const LevelMap& level,
                        const std::string& tilesetImage, MapFormat format = MapFormat::Tmx);

// `text` with the five characters XML reserves escaped, for an attribute.
std::string XmlEscaped(const std::string& text);

} // namespace trovik::leveltool
