#pragma once

// Reading a Tiled map back into a level, from either of Tiled's formats,
// TMX (XML) or JSON, whatever the file's name: one orthogonal tile layer of
// 15 x 12 cells whose tiles, of the exported tileset, carry the property
// "sprite number", and the map's "first sprite number", as the export writes
// them. Layer data as Tiled writes it: CSV, base64 (plain, zlib or gzip),
// one <tile> element per cell or a JSON array.
//
// Hostile input is refused, never followed: no document type (so no entity
// of any kind), no file outside the map read, nesting bounded, numbers read
// only within their type's range, layer data decoded only up to the
// 15 x 12 x 4 bytes a level has.

#include "core/state/editor_state.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace trovik::leveltool {

inline constexpr std::size_t kMaxMapFileSize = 16 * 1024 * 1024;

struct ImportedLevel {
    LevelMap sprites; // sprite numbers, rows and columns from 1
    // The map property "first sprite number", which a map must have.
    std::int32_t firstSpriteNumber = 0;
};

// The level in a TMX or JSON document, told apart by its first bytes.
// Raises ToolError with an English message saying what does not fit a level.
ImportedLevel ReadTiledMap(std::string_view map);

// The bytes of the file at `path`, a plain file of at most kMaxMapFileSize
// bytes. Raises ToolError.
std::string ReadMapFile(const std::string& path);

} // namespace trovik::leveltool
