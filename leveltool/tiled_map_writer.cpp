#include "leveltool/tiled_map_writer.h"

#include "leveltool/tool_error.h"
#include "sprites/sheet.h"

#include <set>
#include <vector>

namespace trovik::leveltool {

namespace {

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

} // namespace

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

TiledMap ExportTiledMap(const LoadedFolder& folder, const LevelMap& level,
                        const std::string& tilesetImage) {
    const EditorState& s = folder.state();
    const std::int32_t width = s.Spr_Width;
    const std::int32_t height = s.Spr_Height;
    if (width < 1 || height < 1 || width > SpriteStore::kColumns || height > SpriteStore::kLines)
        throw ToolError("the font's sprites are " + Number(width) + " x " + Number(height) +
                        " pixels; a Tiled map needs tiles of 1 to " +
                        Number(SpriteStore::kColumns) +
                        " pixels each way, as many as the editor's sprite store holds");

    // Tiles 0 .. fontTiles - 1 are the sprite numbers 1 .. fontTiles.
    const std::int32_t fontTiles = std::max(folder.lastFontSprite(), 0);
    std::set<std::int32_t> outside; // sprite numbers in the map past those tiles
    for (int row = 1; row <= LevelMap::kRows; ++row) {
        for (int column = 1; column <= LevelMap::kColumns; ++column) {
            const std::int32_t sprite = level.at(row, column);
            if (sprite < 1 || sprite > fontTiles) outside.insert(sprite);
        }
    }
    std::vector<std::int32_t> tileSprites; // sprite number of each tile id
    for (std::int32_t sprite = 1; sprite <= fontTiles; ++sprite)
        tileSprites.push_back(sprite);
    tileSprites.insert(tileSprites.end(), outside.begin(), outside.end());

    // Each tile is its sprite number as the editor draws it in a map cell.
    const int count = static_cast<int>(tileSprites.size());
    const int columns = std::min(count, kSheetColumns);
    const int rows = (count + columns - 1) / columns;
    TiledMap map{{}, Picture(columns * width, rows * height)};
    map.tileset.fillRect(map.tileset.bounds(), kBlack); // where the last row has no tile
    for (int tile = 0; tile < count; ++tile)
        DrawSprite(map.tileset, s.Sprites, tileSprites[static_cast<std::size_t>(tile)],
                   static_cast<std::int64_t>(tile % columns) * width,
                   static_cast<std::int64_t>(tile / columns) * height, width, height, true);

    const std::string w = Number(width);
    const std::string h = Number(height);
    std::string& x = map.tmx;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"15\" "
         "height=\"12\" tilewidth=\"" +
         w + "\" tileheight=\"" + h + "\" infinite=\"0\" nextlayerid=\"2\" nextobjectid=\"1\">\n";
    x += " <properties>\n";
    x += "  <property name=\"first sprite number\" type=\"int\" value=\"" +
         Number(folder.firstSpriteNumber()) + "\"/>\n";
    x += " </properties>\n";
    x += " <tileset firstgid=\"1\" name=\"trovik sprites\" tilewidth=\"" + w + "\" tileheight=\"" +
         h + "\" tilecount=\"" + Number(columns * rows) + "\" columns=\"" + Number(columns) +
         "\">\n";
    x += "  <image source=\"" + XmlEscaped(tilesetImage) + "\" width=\"" +
         Number(map.tileset.width()) + "\" height=\"" + Number(map.tileset.height()) + "\"/>\n";
    for (int tile = 0; tile < count; ++tile) {
        x += "  <tile id=\"" + Number(tile) +
             "\">\n   <properties>\n    <property name=\"sprite number\" type=\"int\" value=\"" +
             Number(tileSprites[static_cast<std::size_t>(tile)]) +
             "\"/>\n   </properties>\n  </tile>\n";
    }
    x += " </tileset>\n";
    x += " <layer id=\"1\" name=\"level\" width=\"15\" height=\"12\">\n";
    x += "  <data encoding=\"csv\">\n";
    for (int row = 1; row <= LevelMap::kRows; ++row) {
        for (int column = 1; column <= LevelMap::kColumns; ++column) {
            const std::int32_t sprite = level.at(row, column);
            const std::int64_t tile =
                sprite >= 1 && sprite <= fontTiles
                    ? sprite - 1
                    : fontTiles + std::distance(outside.begin(), outside.find(sprite));
            x += Number(tile + 1);
            if (column < LevelMap::kColumns || row < LevelMap::kRows) x += ',';
        }
        x += '\n';
    }
    x += "</data>\n";
    x += " </layer>\n";
    x += "</map>\n";
    return map;
}

} // namespace trovik::leveltool
