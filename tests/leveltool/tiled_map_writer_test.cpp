#include "leveltool/tiled_map_reader.h"
#include "leveltool/tiled_map_writer.h"
#include "leveltool/tool_error.h"
#include "map/drawing.h"
#include "tests/leveltool/leveltool_fixtures.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace trovik {
namespace {

using leveltool::ExportTiledMap;
using leveltool::LoadedFolder;

std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const auto start = text.find(from);
    if (start == std::string::npos) return "(no " + from + ")";
    return text.substr(start, text.find(to, start) + to.size() - start);
}

// 4 x 3 sprites with the codes 3 to 6: sprite n has its first n - 2 pixels
// of line 1 on and its last column on; sprites 1 and 2 are never filled.
bool SmallPixel(int code, int column, int line) {
    return (line == 1 && column <= code - 2) || column == 4;
}

TEST(TiledMapWriting, TilesAreTheSpritesAsTheEditorDrawsThem) {
    test::ProgramFolder folder(3, 4, 3, 4, SmallPixel, "10");
    const LoadedFolder loaded(folder.path());
    LevelMap map;
    for (int row = 1; row <= 12; ++row)
        for (int column = 1; column <= 15; ++column)
            map.at(row, column) = 3 + (row + column) % 4;
    map.at(1, 1) = 1; // in the store's range, never filled: black
    map.at(1, 2) = 7; // past the font
    map.at(2, 1) = 0;
    map.at(12, 15) = -5;
    map.at(12, 14) = 7;

    const leveltool::TiledMap tiled = ExportTiledMap(loaded, map, "level-sprites.png");
    // Tiles 0 to 5 are the sprites 1 to 6; then -5, 0 and 7, black.
    EXPECT_EQ(test::Art(tiled.tileset, tiled.tileset.bounds()),
              (std::vector<std::string>{"........#..###.#########............",
                                        "...........#...#...#...#............",
                                        "...........#...#...#...#............"}));
    EXPECT_NE(
        tiled.text.find(
            R"(<map version="1.8" orientation="orthogonal" renderorder="right-down" width="15" height="12" tilewidth="4" tileheight="3" infinite="0")"),
        std::string::npos);
    EXPECT_NE(tiled.text.find(R"(<property name="first sprite number" type="int" value="10"/>)"),
              std::string::npos);
    EXPECT_NE(
        tiled.text.find(
            R"(<tileset firstgid="1" name="trovik sprites" tilewidth="4" tileheight="3" tilecount="9" columns="9">)"
            "\n"
            R"(  <image source="level-sprites.png" width="36" height="3"/>)"),
        std::string::npos);
    EXPECT_EQ(Between(tiled.text, "<tile id=\"6\">", "</tile>"),
              "<tile id=\"6\">\n   <properties>\n    <property name=\"sprite number\" type=\"int\" "
              "value=\"-5\"/>\n"
              "   </properties>\n  </tile>");
    // A cell's gid is its sprite number where the tileset has it.
    EXPECT_EQ(Between(tiled.text, "<data", "</data>"),
              "<data encoding=\"csv\">\n"
              "1,9,3,4,5,6,3,4,5,6,3,4,5,6,3,\n8,3,4,5,6,3,4,5,6,3,4,5,6,3,4,\n"
              "3,4,5,6,3,4,5,6,3,4,5,6,3,4,5,\n4,5,6,3,4,5,6,3,4,5,6,3,4,5,6,\n"
              "5,6,3,4,5,6,3,4,5,6,3,4,5,6,3,\n6,3,4,5,6,3,4,5,6,3,4,5,6,3,4,\n"
              "3,4,5,6,3,4,5,6,3,4,5,6,3,4,5,\n4,5,6,3,4,5,6,3,4,5,6,3,4,5,6,\n"
              "5,6,3,4,5,6,3,4,5,6,3,4,5,6,3,\n6,3,4,5,6,3,4,5,6,3,4,5,6,3,4,\n"
              "3,4,5,6,3,4,5,6,3,4,5,6,3,4,5,\n4,5,6,3,4,5,6,3,4,5,6,3,4,9,7\n"
              "</data>");
    // And the import reads every cell back.
    const leveltool::ImportedLevel back = leveltool::ReadTiledMap(tiled.text);
    EXPECT_EQ(test::Describe(back.sprites), test::Describe(map));
    EXPECT_EQ(back.firstSpriteNumber, 10);
}

TEST(TiledMapWriting, TheSampleSizedFontGivesTheSheetsGrid) {
    test::ProgramFolder folder = test::SampleLikeFolder();
    const LoadedFolder loaded(folder.path());
    LevelMap base;
    BuildBaseLevel(base, loaded.state().Wall_Spr_Num, loaded.state().Sand_Spr_Num);
    const leveltool::TiledMap tiled = ExportTiledMap(loaded, base, "x.png");
    // The base level holds only sprites of the font: no extra tile, ten a row.
    EXPECT_EQ(tiled.tileset.width(), 320);
    EXPECT_EQ(tiled.tileset.height(), 224);
    EXPECT_NE(tiled.text.find("tilecount=\"70\" columns=\"10\""), std::string::npos);
    // Tile 69, sprite 70: the 70th sheet cell, row 6 and column 9.
    EXPECT_EQ(test::Art(tiled.tileset, {288, 192, 320, 194})[0], std::string(31, '#') + "#");
    EXPECT_EQ(test::Art(tiled.tileset, {288, 192, 320, 194})[1], std::string(31, '.') + "#");
}

// The JSON map says what the TMX says: each reads back to the level and its
// first sprite number, and the one text from outside, the image's name, is
// quoted as each format quotes.
TEST(TiledMapWriting, BothFormatsHoldTheSameMap) {
    test::ProgramFolder folder(3, 4, 3, 4, SmallPixel, "10");
    const LoadedFolder loaded(folder.path());
    LevelMap map;
    for (int row = 1; row <= 12; ++row)
        for (int column = 1; column <= 15; ++column)
            map.at(row, column) = (row * 7 + column) % 9 - 1; // -1 to 7: some past the font
    const std::string image = "a \"b\" & <c> \\ d\u00e9.png";
    const auto tmx = ExportTiledMap(loaded, map, image, leveltool::MapFormat::Tmx);
    const auto json = ExportTiledMap(loaded, map, image, leveltool::MapFormat::Json);
    EXPECT_EQ(test::Art(json.tileset, json.tileset.bounds()),
              test::Art(tmx.tileset, tmx.tileset.bounds()));
    for (const std::string& text : {tmx.text, json.text}) {
        const leveltool::ImportedLevel back = leveltool::ReadTiledMap(text);
        EXPECT_EQ(test::Describe(back.sprites), test::Describe(map));
        EXPECT_EQ(back.firstSpriteNumber, 10);
    }
    EXPECT_NE(tmx.text.find(R"(<image source="a &quot;b&quot; &amp; &lt;c&gt; \ dé.png")"),
              std::string::npos);
    const nlohmann::json parsed = nlohmann::json::parse(json.text);
    EXPECT_EQ(parsed["tilesets"][0]["image"], image);
    EXPECT_EQ(parsed["tilesets"][0]["imagewidth"], tmx.tileset.width());
    EXPECT_EQ(parsed["tilesets"][0]["tilecount"], 9);
    EXPECT_EQ(parsed["tilesets"][0]["tiles"][8]["properties"][0]["value"], 7);
    EXPECT_EQ(parsed["layers"][0]["data"].size(), 180u);
    EXPECT_EQ(parsed["properties"][0]["value"], 10);
}

// Neither format can hold bytes that are not UTF-8: the map would not load.
TEST(TiledMapWriting, RefusesAnImageNameThatIsNotUtf8) {
    test::ProgramFolder folder = test::SampleLikeFolder();
    const LoadedFolder loaded(folder.path());
    for (const auto format : {leveltool::MapFormat::Tmx, leveltool::MapFormat::Json}) {
        try {
            ExportTiledMap(loaded, LevelMap(), "lev\xe9-sprites.png", format);
            ADD_FAILURE() << "exported";
        } catch (const leveltool::ToolError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "the tileset image's name \"lev\xe9-sprites.png\" is not UTF-8 text, which a "
                      "Tiled map cannot hold");
        }
    }
}

TEST(TiledMapWriting, RefusesSpritesTiledCannotTile) {
    for (const auto& [height, width] : {std::pair{0, 4}, {3, 0}, {61, 4}, {3, 61}}) {
        SCOPED_TRACE(std::to_string(height) + " x " + std::to_string(width));
        test::ProgramFolder folder(height, width, 1, 2, SmallPixel);
        const LoadedFolder loaded(folder.path());
        try {
            ExportTiledMap(loaded, LevelMap(), "x.png");
            ADD_FAILURE() << "exported";
        } catch (const leveltool::ToolError& error) {
            EXPECT_EQ(
                std::string(error.what()),
                "the font's sprites are " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels; a Tiled map needs tiles of 1 to 60 pixels each way, as many as the "
                    "editor's sprite store holds");
        }
    }
}

} // namespace
} // namespace trovik
