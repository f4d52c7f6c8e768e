/*
 * Turns a level into a Tiled map, as TMX or JSON text, plus the tileset picture that map names.
 * ExportTiledMap checks the sprite size and the image name first. It then builds one tile list:
 * the font's sprites 1 to its last, followed by each distinct out-of-range sprite number the level
 * uses, in ascending order. It draws every tile into the picture and fills a Layout with the sizes
 * and the cell gids. Tmx and Json then render that same Layout, so both formats carry identical
 * tiles, properties and cells.
 */
#include "leveltool/tiled_map_writer.h"

#include "leveltool/terminal_text.h"
#include "leveltool/tool_error.h"
#include "sprites/sheet.h"

#include <nlohmann/json.hpp>

#include <set>
#include <vector>

namespace trovik::leveltool {

namespace {

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

} // namespace

// Each of the five reserved characters becomes its entity, and every other byte is copied as it
// is, so multibyte UTF-8 passes through unchanged. Escaping both quote marks lets the text sit in
// an attribute quoted either way; for example, a&"b becomes a&amp;&quot;b.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// What both formats say of the map.
struct Layout {
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    int columns = 0; // of the tileset
    int tileCount = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    std::string image;
    std::int32_t firstSpriteNumber = 0;
    // The index is the tile id, so tile id t carries sprite number tileSprites[t].
    std::vector<std::int32_t> tileSprites; // the sprite number of each tile id
    // Holds 15 x 12 entries, one per cell, each being the cell's tile id + 1, because the
    // tileset's firstgid is 1.
    std::vector<std::int64_t> gids;        // of the cells, rows first
};

// Only the image name comes from outside, so only it is escaped; the numbers written by Number
// need no escaping.
std::string Tmx(const Layout& m) {
    const std::string w = Number(m.tileWidth);
    const std::string h = Number(m.tileHeight);
    std::string x;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"15\" "
         "height=\"12\" tilewidth=\"" +
         w + "\" tileheight=\"" + h + "\" infinite=\"0\" nextlayerid=\"2\" nextobjectid=\"1\">\n";
    x += " <properties>\n";
    x += "  <property name=\"first sprite number\" type=\"int\" value=\"" +
         Number(m.firstSpriteNumber) + "\"/>\n";
    x += " </properties>\n";
    x += " <tileset firstgid=\"1\" name=\"trovik sprites\" tilewidth=\"" + w + "\" tileheight=\"" +
         h + "\" tilecount=\"" + Number(m.tileCount) + "\" columns=\"" + Number(m.columns) +
         "\">\n";
    x += "  <image source=\"" + XmlEscaped(m.image) + "\" width=\"" + Number(m.imageWidth) +
         "\" height=\"" + Number(m.imageHeight) + "\"/>\n";
    for (std::size_t tile = 0; tile < m.tileSprites.size(); ++tile) {
        x += "  <tile id=\"" + Number(static_cast<std::int64_t>(tile)) +
             "\">\n   <properties>\n    <property name=\"sprite number\" type=\"int\" value=\"" +
             Number(m.tileSprites[tile]) + "\"/>\n   </properties>\n  </tile>\n";
    }
    x += " </tileset>\n";
    x += " <layer id=\"1\" name=\"level\" width=\"15\" height=\"12\">\n";
    x += "  <data encoding=\"csv\">\n";
    // A comma follows every gid but the last, and a newline follows each kColumns-th gid, so each
    // CSV line is one level row and the last row ends right before </data>.
    for (std::size_t cell = 0; cell < m.gids.size(); ++cell) {
        x += Number(m.gids[cell]);
        if (cell + 1 < m.gids.size()) x += ',';
        if (cell % LevelMap::kColumns == LevelMap::kColumns - 1) x += '\n';
    }
    x += "</data>\n";
    x += " </layer>\n";
    x += "</map>\n";
    return x;
}

// Laid out by hand, as the TMX, so that the cells read as the level's rows;
// the library quotes the one text that comes from outside.
std::string Json(const Layout& m) {
    const std::string w = Number(m.tileWidth);
    const std::string h = Number(m.tileHeight);
    std::string j;
    j += "{ \"type\": \"map\",\n";
    j += "  \"version\": \"1.8\",\n";
    j += "  \"orientation\": \"orthogonal\",\n";
    j += "  \"renderorder\": \"right-down\",\n";
    j += "  \"width\": 15,\n";
    j += "  \"height\": 12,\n";
    j += "  \"tilewidth\": " + w + ",\n";
    j += "  \"tileheight\": " + h + ",\n";
    j += "  \"infinite\": false,\n";
    j += "  \"compressionlevel\": -1,\n";
    j += "  \"nextlayerid\": 2,\n";
    j += "  \"nextobjectid\": 1,\n";
    j += "  \"properties\": [\n";
    j += "    { \"name\": \"first sprite number\", \"type\": \"int\", \"value\": " +
         Number(m.firstSpriteNumber) + " }\n";
    j += "  ],\n";
    j += "  \"tilesets\": [\n";
    j += "    { \"firstgid\": 1,\n";
    j += "      \"name\": \"trovik sprites\",\n";
    j += "      \"tilewidth\": " + w + ",\n";
    j += "      \"tileheight\": " + h + ",\n";
    j += "      \"tilecount\": " + Number(m.tileCount) + ",\n";
    j += "      \"columns\": " + Number(m.columns) + ",\n";
    j += "      \"margin\": 0,\n";
    j += "      \"spacing\": 0,\n";
    j += "      \"image\": " + nlohmann::json(m.image).dump() + ",\n";
    j += "      \"imagewidth\": " + Number(m.imageWidth) + ",\n";
    j += "      \"imageheight\": " + Number(m.imageHeight) + ",\n";
    j += "      \"tiles\": [\n";
    // Every tile entry but the last is followed by a comma, which keeps the tiles array valid
    // JSON.
    for (std::size_t tile = 0; tile < m.tileSprites.size(); ++tile) {
        j += "        { \"id\": " + Number(static_cast<std::int64_t>(tile)) +
             ", \"properties\": [{ \"name\": \"sprite number\", \"type\": \"int\", \"value\": " +
             Number(m.tileSprites[tile]) + " }] }";
        j += tile + 1 < m.tileSprites.size() ? ",\n" : "\n";
    }
    j += "      ]\n";
    j += "    }\n";
    j += "  ],\n";
    j += "  \"layers\": [\n";
    j += "    { \"type\": \"tilelayer\",\n";
    j += "      \"id\": 1,\n";
    j += "      \"name\": \"level\",\n";
    j += "      \"x\": 0,\n";
    j += "      \"y\": 0,\n";
    j += "      \"width\": 15,\n";
    j += "      \"height\": 12,\n";
    j += "      \"opacity\": 1,\n";
    j += "      \"visible\": true,\n";
    j += "      \"data\": [\n";
    // Each row starts indented, and its cells are separated by a space, or by a newline after the
    // row's last cell; the final gid gets no comma.
    for (std::size_t cell = 0; cell < m.gids.size(); ++cell) {
        if (cell % LevelMap::kColumns == 0) j += "        ";
        j += Number(m.gids[cell]);
        if (cell + 1 < m.gids.size()) j += ',';
        j += cell % LevelMap::kColumns == LevelMap::kColumns - 1 ? '\n' : ' ';
    }
    j += "      ]\n";
    j += "    }\n";
    j += "  ]\n";
    j += "}\n";
    return j;
}

} // namespace

TiledMap ExportTiledMap(const LoadedFolder& folder, const LevelMap& level,
                        const std::string& tilesetImage, MapFormat format) {
    const EditorState& s = folder.state();
    const std::int32_t width = s.Spr_Width;
    const std::int32_t height = s.Spr_Height;
    if (width < 1 || height < 1 || width > SpriteStore::kColumns || height > SpriteStore::kLines)
        throw ToolError("the font's sprites are " + Number(width) + " x " + Number(height) +
                        " pixels; a Tiled map needs tiles of 1 to " +
                        Number(SpriteStore::kColumns) +
                        " pixels each way, as many as the editor's sprite store holds");
    if (!IsUtf8(tilesetImage))
        throw ToolError("the tileset image's name \"" + tilesetImage +
                        "\" is not UTF-8 text, which a Tiled map cannot hold");

    // Tiles 0 .. fontTiles - 1 are the sprite numbers 1 .. fontTiles.
    const std::int32_t fontTiles = std::max(folder.lastFontSprite(), 0);
    // The set keeps the numbers sorted and unique, so each gets exactly one tile and its rank in
    // the set fixes its tile id.
    std::set<std::int32_t> outside; // sprite numbers in the map past those tiles
    for (int row = 1; row <= LevelMap::kRows; ++row) {
        for (int column = 1; column <= LevelMap::kColumns; ++column) {
            const std::int32_t sprite = level.at(row, column);
            // Example: with fontTiles 40 and a level holding the sprite numbers 0 and 57, outside
            // becomes {0, 57}.
            if (sprite < 1 || sprite > fontTiles) outside.insert(sprite);
        }
    }
    Layout m;
    for (std::int32_t sprite = 1; sprite <= fontTiles; ++sprite)
        m.tileSprites.push_back(sprite);
    // Continuing the example, 0 and 57 become tile ids 40 and 41, after the font's ids 0 to 39.
    m.tileSprites.insert(m.tileSprites.end(), outside.begin(), outside.end());

    // Each tile is its sprite number as the editor draws it in a map cell.
    const int count = static_cast<int>(m.tileSprites.size());
    // The count is at least 1, because with no font tiles all 180 cells land in outside, so
    // columns is never zero; rows rounds up, so 42 tiles at 10 to a row need 5 rows, the last
    // holding 2.
    const int columns = std::min(count, kSheetColumns);
    const int rows = (count + columns - 1) / columns;
    TiledMap map{{}, Picture(columns * width, rows * height)};
    // Paints the whole picture black first, so the grid places past the last tile in the final row
    // stay black.
    map.tileset.fillRect(map.tileset.bounds(), kBlack); // where the last row has no tile
    // Tile t goes to column t % columns and row t / columns; the offsets are widened to 64 bits
    // before multiplying by the sprite size.
    for (int tile = 0; tile < count; ++tile)
        DrawSprite(map.tileset, s.Sprites, m.tileSprites[static_cast<std::size_t>(tile)],
                   static_cast<std::int64_t>(tile % columns) * width,
                   static_cast<std::int64_t>(tile / columns) * height, width, height, true);

    m.tileWidth = width;
    m.tileHeight = height;
    m.columns = columns;
    // The tile count covers the full grid, so the blank places at the end of the last row are
    // tiles too, though they carry no "sprite number" property.
    m.tileCount = columns * rows;
    m.imageWidth = map.tileset.width();
    m.imageHeight = map.tileset.height();
    m.image = tilesetImage;
    m.firstSpriteNumber = folder.firstSpriteNumber();
    // A cell's gid is its sprite number where the font has it.
    for (int row = 1; row <= LevelMap::kRows; ++row) {
        for (int column = 1; column <= LevelMap::kColumns; ++column) {
            const std::int32_t sprite = level.at(row, column);
            // Example: with fontTiles 40, sprite 40 gives tile 39 and gid 40; sprite 57, ranked
            // second in outside, gives tile 41 and gid 42. The find always succeeds, because the
            // first pass inserted every such number.
            const std::int64_t tile =
                sprite >= 1 && sprite <= fontTiles
                    ? sprite - 1
                    : fontTiles + std::distance(outside.begin(), outside.find(sprite));
            m.gids.push_back(tile + 1);
        }
    }
    // Any format other than MapFormat::Json yields TMX.
    map.text = format == MapFormat::Json ? Json(m) : Tmx(m);
    return map;
}

} // namespace trovik::leveltool
