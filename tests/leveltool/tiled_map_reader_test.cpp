#include "leveltool/tiled_map_reader.h"
#include "leveltool/tool_error.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace trovik {
namespace {

using leveltool::ReadTiledMap;
using leveltool::ToolError;

const std::string kMapAttributes =
    R"(version="1.8" orientation="orthogonal" renderorder="right-down" )"
    R"(width="15" height="12" tilewidth="32" tileheight="32" infinite="0")";

std::string Map(const std::string& body, const std::string& attributes = kMapAttributes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map " + attributes + ">\n" + body +
           "</map>\n";
}

const std::string kFirst41 = " <properties>\n  <property name=\"first sprite number\" type=\"int\" "
                             "value=\"41\"/>\n </properties>\n";

// A tileset whose tile t names the sprite `sprite(t)`.
std::string Tileset(
    int firstGid, int count,
    const std::function<std::int64_t(int)>& sprite = [](int t) { return t + 1; }) {
    std::string x =
        " <tileset firstgid=\"" + std::to_string(firstGid) +
        "\" name=\"trovik sprites\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"" +
        std::to_string(count) +
        "\" columns=\"10\">\n  <image source=\"s.png\" width=\"320\" height=\"224\"/>\n";
    for (int t = 0; t < count; ++t)
        x += "  <tile id=\"" + std::to_string(t) +
             "\">\n   <properties>\n    <property name=\"sprite number\" "
             "type=\"int\" value=\"" +
             std::to_string(sprite(t)) + "\"/>\n   </properties>\n  </tile>\n";
    return x + " </tileset>\n";
}

std::string Layer(const std::string& data, const std::string& size = "width=\"15\" height=\"12\"") {
    return " <layer id=\"1\" name=\"level\" " + size + ">\n" + data + " </layer>\n";
}

std::vector<std::uint32_t> Gids(const std::function<std::uint32_t(int)>& gid) {
    std::vector<std::uint32_t> gids;
    for (int i = 0; i < 180; ++i)
        gids.push_back(gid(i));
    return gids;
}

// As Tiled writes CSV: a comma after every number but the last, a line per row.
std::string Csv(const std::vector<std::uint32_t>& gids) {
    std::string x = "  <data encoding=\"csv\">\n";
    for (std::size_t i = 0; i < gids.size(); ++i) {
        x += std::to_string(gids[i]);
        if (i + 1 < gids.size()) x += ',';
        if (i % 15 == 14 || i + 1 == gids.size()) x += '\n';
    }
    return x + "</data>\n";
}

std::string Packed(const std::vector<std::uint32_t>& gids) {
    std::string bytes;
    for (const std::uint32_t gid : gids)
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((gid >> shift) & 0xFF);
    return bytes;
}

std::string Compressed(const std::string& bytes, bool gzip) {
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&s, static_cast<uLong>(bytes.size())) + 64, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    s.avail_in = static_cast<uInt>(bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

std::string Base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

std::string Base64Data(const std::string& bytes, const std::string& compression = "") {
    return "  <data encoding=\"base64\"" +
           (compression.empty() ? "" : " compression=\"" + compression + "\"") + ">\n   " +
           Base64(bytes) + "\n  </data>\n";
}

std::string XmlTiles(const std::vector<std::uint32_t>& gids) {
    std::string x = "  <data>\n";
    for (const std::uint32_t gid : gids)
        x += "   <tile gid=\"" + std::to_string(gid) + "\"/>\n";
    return x + "  </data>\n";
}

// Gid i % 70 + 1 in cell i: every sprite of the sample font, rows first.
const std::vector<std::uint32_t> kMixed =
    Gids([](int i) { return static_cast<std::uint32_t>(i % 70 + 1); });

LevelMap MixedLevel(std::int32_t shift = 0) {
    LevelMap map;
    for (int i = 0; i < 180; ++i)
        map.at(i / 15 + 1, i % 15 + 1) = i % 70 + 1 + shift;
    return map;
}

std::string Refusal(const std::string& tmx) {
    try {
        ReadTiledMap(tmx);
    } catch (const ToolError& error) {
        return error.what();
    }
    return "(read)";
}

TEST(TiledMapReading, ReadsEveryLayerFormatTiledWrites) {
    const std::string packed = Packed(kMixed);
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"CSV", Csv(kMixed)},
        {"CSV on one line, blanks around the numbers",
         [] {
             std::string x = "<data encoding=\"csv\">";
             for (int i = 0; i < 180; ++i)
                 x += (i ? " ,\t" : " ") + std::to_string(kMixed[static_cast<std::size_t>(i)]);
             return x + "\r\n</data>\n";
         }()},
        {"base64", Base64Data(packed)},
        {"base64, zlib", Base64Data(Compressed(packed, false), "zlib")},
        {"base64, gzip", Base64Data(Compressed(packed, true), "gzip")},
        {"one <tile> per cell", XmlTiles(kMixed)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto level = ReadTiledMap(Map(kFirst41 + Tileset(1, 70) + Layer(c.data)));
        EXPECT_EQ(test::Describe(level.sprites), test::Describe(MixedLevel()));
        EXPECT_EQ(level.firstSpriteNumber, 41);
    }
}

// Tiles name their sprite by their property, whatever their place; other
// tilesets, other kinds of layer and groups are passed by.
TEST(TiledMapReading, TakesEachSpriteNumberFromItsTile) {
    const std::string foreign =
        " <tileset firstgid=\"1\" name=\"other\" tilewidth=\"32\" tileheight=\"32\" "
        "tilecount=\"5\" columns=\"5\">\n"
        "  <image source=\"o.png\" width=\"160\" height=\"32\"/>\n </tileset>\n";
    const std::string extras = Tileset(6, 72, [](int t) -> std::int64_t {
        return t < 70 ? t + 1 : t == 70 ? -2147483647 - 1 : 2147483647;
    });
    const std::vector<std::uint32_t> gids = Gids([](int i) {
        return static_cast<std::uint32_t>(i == 0 ? 76 : i == 179 ? 77 : i % 70 + 6);
    });
    LevelMap expected = MixedLevel();
    expected.at(1, 1) = -2147483647 - 1;
    expected.at(12, 15) = 2147483647;
    const std::string body = foreign + extras + " <objectgroup id=\"3\" name=\"notes\"/>\n" +
                             " <group id=\"4\" name=\"g\">\n" + Layer(Csv(gids)) + " </group>\n" +
                             " <imagelayer id=\"5\" name=\"back\"/>\n";
    const auto level = ReadTiledMap(Map(body));
    EXPECT_EQ(test::Describe(level.sprites), test::Describe(expected));
    EXPECT_EQ(level.firstSpriteNumber, std::nullopt);
}

TEST(TiledMapReading, RefusesWhatIsNoLevel) {
    const std::string ours = kFirst41 + Tileset(1, 70);
    const std::string mixedCsv = Csv(kMixed);
    const auto withCell = [](std::uint32_t gid) {
        return Csv(
            Gids([gid](int i) { return i == 17 ? gid : kMixed[static_cast<std::size_t>(i)]; }));
    };
    const struct {
        const char* name;
        std::string tmx;
        std::string message;
    } cases[] = {
        {"not XML", "this is no map",
         "not a Tiled map: the XML is not well-formed at line 1, column 1 (syntax error)"},
        {"cut short", Map(ours + Layer(mixedCsv)).substr(0, 300),
         "not a Tiled map: the XML is not well-formed at line 6, column 2 (unclosed token)"},
        {"another root", "<tileset/>", "not a Tiled map: its root element is <tileset>, not <map>"},
        {"isometric",
         Map(ours + Layer(mixedCsv), R"(orientation="isometric" width="15" height="12")"),
         "the map's orientation is \"isometric\"; a level is an orthogonal map"},
        {"no orientation", Map(ours + Layer(mixedCsv), R"(width="15" height="12")"),
         "the map's orientation is \"\"; a level is an orthogonal map"},
        {"infinite",
         Map(ours + Layer(mixedCsv),
             R"(orientation="orthogonal" width="15" height="12" infinite="1")"),
         "the map is infinite; a level is a map of 15 x 12 cells"},
        {"16 x 12",
         Map(ours + Layer(mixedCsv), R"(orientation="orthogonal" width="16" height="12")"),
         "the map is \"16\" x \"12\" cells; a level is 15 x 12"},
        {"15 x 11",
         Map(ours + Layer(mixedCsv), R"(orientation="orthogonal" width="15" height="11")"),
         "the map is \"15\" x \"11\" cells; a level is 15 x 12"},
        {"no tile layer", Map(ours + " <objectgroup id=\"1\" name=\"o\"/>\n"),
         "the map has no tile layer; a level is one tile layer"},
        {"two tile layers",
         Map(ours + Layer(mixedCsv) + " <group name=\"g\">\n" + Layer(mixedCsv) + " </group>\n"),
         "the map has 2 tile layers; a level is one tile layer"},
        {"a smaller layer", Map(ours + Layer(mixedCsv, "width=\"14\" height=\"12\"")),
         "the tile layer \"level\" is \"14\" x \"12\" cells; a level is 15 x 12"},
        {"no data", Map(ours + Layer("")),
         "the tile layer \"level\" has 0 <data> elements; a tile layer has one"},
        {"chunks",
         Map(ours + Layer("<data encoding=\"csv\"><chunk x=\"0\" y=\"0\" width=\"16\" "
                          "height=\"16\">1</chunk></data>")),
         "the tile layer \"level\" is stored in chunks, as in an infinite map; a level is 15 x 12 "
         "cells"},
        {"179 cells",
         Map(ours + Layer(Csv(std::vector<std::uint32_t>(kMixed.begin(), kMixed.end() - 1)))),
         "the tile layer \"level\" holds 179 cells; a level has 180 (15 x 12)"},
        {"181 cells", Map(ours + Layer(Csv(std::vector<std::uint32_t>(181, 1)))),
         "the tile layer \"level\" holds more than 180 cells; a level has 180 (15 x 12)"},
        {"a word in the CSV", Map(ours + Layer("<data encoding=\"csv\">1,2,sand,4</data>")),
         "the layer's CSV data holds \"sand\", which is no tile number"},
        {"a comma too many", Map(ours + Layer("<data encoding=\"csv\">1,2,</data>")),
         "the layer's CSV data holds \"\", which is no tile number"},
        {"no comma between rows", Map(ours + Layer("<data encoding=\"csv\">1,2\n3,4</data>")),
         "the layer's CSV data holds \"2\n3\", which is no tile number"},
        {"beyond 32 bits", Map(ours + Layer("<data encoding=\"csv\">4294967296</data>")),
         "the layer's CSV data holds \"4294967296\", which is no tile number"},
        {"a bad base64 character", Map(ours + Layer("<data encoding=\"base64\">AQAA*AAA</data>")),
         "the layer's base64 data holds the character \"*\", which base64 does not use"},
        {"base64 cut short", Map(ours + Layer("<data encoding=\"base64\">AQAAA</data>")),
         "the layer's base64 data is cut short"},
        {"plain base64 of 179 cells", Map(ours + Layer(Base64Data(Packed(kMixed).substr(4)))),
         "the layer's data holds 716 bytes; 15 x 12 cells take 720"},
        {"zlib of 181 cells",
         Map(ours + Layer(Base64Data(Compressed(Packed(kMixed) + "\1\0\0\0", false), "zlib"))),
         "the layer's zlib data unpacks to more than the 720 bytes of 15 x 12 cells"},
        {"a zlib bomb",
         Map(ours + Layer(Base64Data(Compressed(std::string(20 << 20, '\0'), false), "zlib"))),
         "the layer's zlib data unpacks to more than the 720 bytes of 15 x 12 cells"},
        {"gzip cut short",
         Map(ours + Layer(Base64Data(Compressed(Packed(kMixed), true).substr(0, 20), "gzip"))),
         "the layer's gzip data is cut short"},
        {"gzip read as zlib",
         Map(ours + Layer(Base64Data(Compressed(Packed(kMixed), true), "zlib"))),
         "the layer's zlib data is damaged (incorrect header check)"},
        {"zlib with more after it",
         Map(ours + Layer(Base64Data(Compressed(Packed(kMixed), false) + "more", "zlib"))),
         "the layer's zlib data goes on after its end"},
        {"zstd",
         Map(ours + Layer("<data encoding=\"base64\" compression=\"zstd\">KLUv/QBYAAA=</data>")),
         "the tile layer \"level\" is compressed with \"zstd\", which trovik-level does not read; "
         "in Tiled, "
         "choose the tile layer format CSV, XML or Base64 (uncompressed, zlib or gzip)"},
        {"another encoding", Map(ours + Layer("<data encoding=\"hex\">00</data>")),
         "the tile layer \"level\" has the encoding \"hex\", which Tiled does not write"},
        {"compressed CSV",
         Map(ours + Layer("<data encoding=\"csv\" compression=\"zlib\">1</data>")),
         "the tile layer \"level\" has compressed CSV data (\"zlib\"), which Tiled never writes"},
        {"flipped across", Map(ours + Layer(withCell(0x80000001u))),
         "the cell (2, 1) is flipped or rotated; a level has no flipped or rotated sprites"},
        {"flipped down", Map(ours + Layer(withCell(0x40000001u))),
         "the cell (2, 1) is flipped or rotated; a level has no flipped or rotated sprites"},
        {"flipped on the diagonal", Map(ours + Layer(withCell(0x20000001u))),
         "the cell (2, 1) is flipped or rotated; a level has no flipped or rotated sprites"},
        {"rotated as a hexagon", Map(ours + Layer(withCell(0x10000001u))),
         "the cell (2, 1) is flipped or rotated; a level has no flipped or rotated sprites"},
        {"an empty cell", Map(ours + Layer(withCell(0))),
         "the cell (2, 1) is empty; every cell of a level holds a sprite"},
        {"a tile past the tileset", Map(ours + Layer(withCell(71))),
         "the cell (2, 1) holds the tile 70 of the tileset \"trovik sprites\", which has no "
         "\"sprite number\": only "
         "the tiles of the tileset that trovik-level exported name a sprite"},
        {"a tile of no tileset",
         Map(kFirst41 + Tileset(5, 70) + Layer(Csv(Gids([](int i) { return i == 17 ? 3u : 5u; })))),
         "the cell (2, 1) holds the tile 3, which no tileset has"},
        {"an unknown tileset",
         Map(" <tileset firstgid=\"1\" name=\"dungeon\" tilewidth=\"32\" tileheight=\"32\" "
             "tilecount=\"70\" columns=\"10\">\n"
             "  <image source=\"d.png\" width=\"320\" height=\"224\"/>\n </tileset>\n" +
             Layer(mixedCsv)),
         "the cell (0, 0) holds the tile 0 of the tileset \"dungeon\", which has no \"sprite "
         "number\": only the "
         "tiles of the tileset that trovik-level exported name a sprite"},
        {"a tileset in its own file",
         Map(" <tileset firstgid=\"1\" source=\"sprites.tsx\"/>\n" + Layer(mixedCsv)),
         "the cell (0, 0) holds a tile of the tileset in \"sprites.tsx\", a separate file; "
         "trovik-level reads "
         "only the tileset it exported, embedded in the map"},
        {"a sprite number that is no number",
         Map(Tileset(1, 70, [](int t) { return t == 5 ? 1LL << 40 : t + 1; }) + Layer(mixedCsv)),
         "the tile 5 of the tileset \"trovik sprites\" has the sprite number \"1099511627776\", "
         "which is no whole number"},
        {"a bad first gid", Map(" <tileset firstgid=\"0\" name=\"x\"/>\n" + Layer(mixedCsv)),
         "the tileset \"x\" has the firstgid \"0\", which is no tile number"},
        {"a bad first sprite number",
         Map(" <properties>\n  <property name=\"first sprite number\" value=\"4l\"/>\n "
             "</properties>\n" +
             Tileset(1, 70) + Layer(mixedCsv)),
         "the map's property \"first sprite number\" is \"4l\", which is no whole number"},
        {"a tile element with a bad gid", Map(ours + Layer("<data><tile gid=\"x\"/></data>")),
         "a <tile> of the layer data has the gid \"x\", which is no tile number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Refusal(c.tmx), c.message);
    }
}

// Entities could make a small file huge or read files the map does not
// own; a document type is refused before any of them is looked at.
TEST(TiledMapReading, RefusesEveryDocumentType) {
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE map [\n <!ENTITY a \"aaaaaaaaaa\">\n <!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n]>\n<map orientation=\"&c;\"/>\n";
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE map SYSTEM \"/etc/passwd\">\n<map/>\n";
    for (const std::string& tmx : {laughs, external}) {
        EXPECT_EQ(Refusal(tmx),
                  "the map declares a document type (<!DOCTYPE>), which no Tiled map has");
    }
}

TEST(TiledMapReading, RefusesAMapFileTooLargeOrNotAFile) {
    test::TempFolder folder;
    folder.write("big.tmx", std::string(leveltool::kMaxMapFileSize + 1, ' '));
    const auto refusal = [](const std::string& path) -> std::string {
        try {
            leveltool::ReadMapFile(path);
        } catch (const ToolError& error) {
            return error.what();
        }
        return "(read)";
    };
    EXPECT_EQ(refusal(folder.file("big.tmx")),
              "cannot read " + folder.file("big.tmx") +
                  ": larger than 16 MiB, far more than a level's map");
    EXPECT_EQ(refusal(folder.file("absent.tmx")),
              "cannot read " + folder.file("absent.tmx") + ": No such file or directory");
    EXPECT_EQ(refusal(folder.path()), "cannot read " + folder.path() + ": Is a directory");
    EXPECT_EQ(refusal("/dev/null"), "cannot read /dev/null: not a plain file");
}

} // namespace
} // namespace trovik
