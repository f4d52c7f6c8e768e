#include "leveltool/tiled_map_writer.h"

#include "leveltool/tool_error.h"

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

TiledMap ExportTiledMap(HeadlessEditor& editor, const std::string& tilesetImage) {
    EditorState& s = editor.state();
    TForm1& form = editor.form();
    const std::int32_t width = s.Spr_Width;
    const std::int32_t height = s.Spr_Height;
    if (width < 1 || height < 1 || width > kMaxTileEdge || height > kMaxTileEdge)
        throw ToolError("the font's sprites are " + Number(width) + " x " + Number(height) +
                        " pixels; a Tiled map needs tiles of 1 to " + Number(kMaxTileEdge) +
                        " pixels each way, as many as the editor's sprite store holds");

    // Tiles 0 .. fontTiles - 1 are the sprite numbers 1 .. fontTiles.
    const std::int32_t fontTiles = std::max(editor.lastFontSprite(), 0);
    std::set<std::int32_t> outside; // sprite numbers in the map past those tiles
    for (int row = 1; row <= LevelMap::kRows; ++row) {
        for (int column = 1; column <= LevelMap::kColumns; ++column) {
            const std::int32_t sprite = s.Level_Map.at(row, column);
            if (sprite < 1 || sprite > fontTiles) outside.insert(sprite);
        }
    }
    std::vector<std::int32_t> tileSprites; // sprite number of each tile id
    for (std::int32_t sprite = 1; sprite <= fontTiles; ++sprite)
        tileSprites.push_back(sprite);
    tileSprites.insert(tileSprites.end(), outside.begin(), outside.end());

    // Each tile is the editor's own drawing of its sprite number in a map cell.
    const int count = static_cast<int>(tileSprites.size());
    const int columns = std::min(count, kTilesetColumns);
    const int rows = (count + columns - 1) / columns;
    TiledMap map{{}, Picture(columns * width, rows * height)};
    map.tileset.fillRect(map.tileset.bounds(), kBlack);
    for (int tile = 0; tile < count; ++tile) {
        form.Draw_Sprite_In_Case(tileSprites[static_cast<std::size_t>(tile)], 0, 0, 0);
        map.tileset.copyRect(static_cast<std::int64_t>(tile % columns) * width,
                             static_cast<std::int64_t>(tile / columns) * height, form.Img_Out,
                             {0, 0, width, height});
    }

    const std::string w = Number(width);
    const std::string h = Number(height);
    std::string& x = map.tmx;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    x += "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"15\" "
         "height=\"12\" tilewidth=\"" +
         w + "\" tileheight=\"" + h + "\" infinite=\"0\" nextlayerid=\"2\" nextobjectid=\"1\">\n";
    x += " <properties>\n";
    x += "  <property name=\"first sprite number\" type=\"int\" value=\"" +
         Number(editor.firstSpriteNumber()) + "\"/>\n";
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
            const std::int32_t sprite = s.Level_Map.at(row, column);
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
