#pragma once

// A Tiled map as far as a level needs it, whichever of Tiled's formats it
// came in: the TMX reader (expat) and the JSON reader (nlohmann) each fill one,
// and one check decides whether it is a level. The document bounds what a
// file can make it hold, so that neither reader's memory grows with the
// file beyond the file itself.

#include "leveltool/tiled_map_reader.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovik::leveltool {

// A map Tiled writes nests about six deep (map, tileset, tile, properties,
// property), one more for each group layer. Far beyond that is a hostile
// file; refusing there keeps both parsers' stacks to a few kilobytes.
inline constexpr std::size_t kMaxNesting = 256;
// The export writes one tileset; a real map a few dozen at most. Each costs
// more memory than the bytes that declare it.
inline constexpr std::size_t kMaxTilesets = 1024;
inline constexpr std::size_t kLevelCells = LevelMap::kRows * LevelMap::kColumns;

using Gids = std::vector<std::uint32_t>;

struct TiledTileset {
    std::string firstGid;
    std::string name;
    std::optional<std::string> source; // the tileset's own file, for one kept apart
    std::map<std::uint32_t, std::string> spriteNumbers; // tile id -> property value
};

struct TiledLayer {
    std::string name;
    std::string width;
    std::string height;
    int dataElements = 0;
    std::string encoding; // "" for one number per cell, "csv", "base64" or what the file says
    std::string compression;
    std::string text; // the CSV or base64 text
    Gids cells;       // one number per cell (XML <tile> elements, a JSON array), one past
                      // a level's at most: enough to refuse the rest
    bool chunks = false;
};

// Numbers are kept as the file's text, so that both formats are refused
// with the same words.
class TiledDocument {
public:
    std::string orientation;
    std::string width;
    std::string height;
    bool infinite = false;

    // The map property "first sprite number"; raises ToolError when it is
    // given twice.
    void setFirstSpriteNumber(std::string value);
    const std::optional<std::string>& firstSpriteNumber() const { return firstSpriteNumber_; }

    // Raises ToolError past kMaxTilesets.
    TiledTileset& addTileset(TiledTileset tileset);
    const std::vector<TiledTileset>& tilesets() const { return tilesets_; }
    // The property "sprite number" of the tile `id`; raises ToolError when the
    // tile has one already.
    static void setSpriteNumber(TiledTileset& tileset, std::uint32_t id, std::string value);

    // A tile layer of the map or of a group: counted, and the first kept.
    // Returns the layer kept, or null for one past the first.
    TiledLayer* addTileLayer(TiledLayer layer = {});
    std::size_t tileLayerCount() const { return tileLayerCount_; }
    const TiledLayer& firstTileLayer() const { return firstTileLayer_; }

private:
    std::optional<std::string> firstSpriteNumber_;
    std::vector<TiledTileset> tilesets_;
    std::size_t tileLayerCount_ = 0;
    TiledLayer firstTileLayer_;
};

// The document of a TMX map (tmx_document.cpp) or of a JSON map
// (json_document.cpp). Each raises ToolError with what does not fit: a file
// that is not well-formed, nesting past kMaxNesting, what is not a Tiled map.
TiledDocument ReadTmxDocument(std::string_view tmx);
TiledDocument ReadJsonDocument(std::string_view json);

// The refusal of a file nested past kMaxNesting, in either format.
std::string NestingRefusal();

// The level a document holds, checked as one for both formats.
ImportedLevel LevelOfDocument(const TiledDocument& document);

// "text" quoted, cut to a length that fits a message line.
std::string Quoted(std::string_view text);

// `text` as a whole number of that type: decimal digits, an optional minus
// sign, nothing else; nothing when it is not one or does not fit.
template <class Integer> std::optional<Integer> ParseInteger(std::string_view text) {
    Integer value{};
    const char* end = text.data() + text.size();
    if (text.empty() || text.front() == '+') return std::nullopt;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

} // namespace trovik::leveltool
