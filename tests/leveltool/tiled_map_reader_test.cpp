/*
 * Tests ReadTiledMap, which turns a Tiled map in TMX or JSON into a level's 15 x 12 sprites and
 * its first sprite number, and ReadMapFile, which loads one from disk. A map is described once
 * through TestMap, TestTileset, TestLayer and TestData. Tmx and Json render that description, and
 * BothFormats pairs them so every shared case runs through both readers. Packed, Compressed and
 * Base64 build the binary layer formats by hand. A map that reads is compared with MixedLevel
 * through test::Describe, and a refused one through Refusal, which returns the ToolError's text or
 * "(read)".
 */
#include "leveltool/tiled_map_reader.h"
#include "leveltool/tool_error.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace trovik {
namespace {

using leveltool::ReadTiledMap;
using leveltool::ToolError;
using Gids = std::vector<std::uint32_t>;

// ---- Maps described once and written in both of Tiled's formats, so that
// the two readers meet the same cases.

struct TestData {
    std::string encoding; // "": the cells one by one (CSV in TMX, an array in JSON)
    // Written only when not empty, as TMX's compression attribute or JSON's compression member.
    std::string compression;
    Gids cells;
    std::string text; // for an encoding
};

struct TestTileset {
    // Text, so a case can write any value; JsonValue still writes digits as a bare JSON number.
    std::string firstGid = "1";
    std::string name = "trovik sprites";
    // When set, the tileset is written as a reference to that file only, with no name and no
    // tiles.
    std::optional<std::string> source;
    std::vector<std::pair<int, std::string>> sprites; // tile id, "sprite number"
};

struct TestLayer {
    // Any kind other than "object", "image" and "group" is written as a tile layer.
    std::string kind = "tile"; // "tile", "group", "object" or "image"
    // Sizes are text, like the map's, so a case can write a size the reader refuses.
    std::string width = "15";
    std::string height = "12";
    // Without data a tile layer is written with no data element or member at all.
    std::optional<TestData> data;
    // Adds a single 16 x 16 chunk, as an infinite map stores its cells; it is written alongside
    // the data if both are set.
    bool chunks = false;
    std::vector<TestLayer> children; // of a group
};

struct TestMap {
    // nullopt leaves the orientation out of the map altogether.
    std::optional<std::string> orientation = "orthogonal";
    std::string width = "15";
    std::string height = "12";
    bool infinite = false;
    // Each entry is written as its own property, so two entries make the property appear twice,
    // and an empty vector leaves out the whole properties block.
    std::vector<std::string> first = {"41"}; // each a "first sprite number" property
    std::vector<TestTileset> tilesets;
    std::vector<TestLayer> layers;
};

// A tileset whose tile t names the sprite `sprite(t)`.
TestTileset Tileset(
    int firstGid, int count,
    const std::function<std::int64_t(int)>& sprite = [](int t) { return t + 1; }) {
    TestTileset tileset;
    tileset.firstGid = std::to_string(firstGid);
    for (int t = 0; t < count; ++t)
        tileset.sprites.emplace_back(t, std::to_string(sprite(t)));
    return tileset;
}

Gids MakeGids(const std::function<std::uint32_t(int)>& gid) {
    Gids gids;
    // Always 180 gids, one per cell, rows first.
    for (int i = 0; i < 180; ++i)
        gids.push_back(gid(i));
    return gids;
}

// Gid i % 70 + 1 in cell i: every sprite of the sample font, rows first.
const Gids kMixed = MakeGids([](int i) { return static_cast<std::uint32_t>(i % 70 + 1); });

TestLayer Layer(const std::string& kind) {
    TestLayer layer;
    layer.kind = kind;
    return layer;
}

TestLayer TileLayer(TestData data) {
    TestLayer layer;
    layer.data = std::move(data);
    return layer;
}

// The export's map of kMixed, to be changed by each case.
TestMap Level(TestData data = {"", "", kMixed, ""}) {
    TestMap map;
    map.tilesets = {Tileset(1, 70)};
    map.layers = {TileLayer(std::move(data))};
    return map;
}

std::string Csv(const Gids& gids) {
    std::string x;
    for (std::size_t i = 0; i < gids.size(); ++i) {
        x += std::to_string(gids[i]);
        if (i + 1 < gids.size()) x += ',';
        // Every value but the last is followed by a comma, so a row ends with a comma and a
        // newline and the last value with only a newline.
        if (i % 15 == 14 || i + 1 == gids.size()) x += '\n';
    }
    return x;
}

std::string TmxLayers(const std::vector<TestLayer>& layers) {
    std::string x;
    for (const TestLayer& layer : layers) {
        if (layer.kind == "object") {
            x += " <objectgroup id=\"3\" name=\"notes\"/>\n";
        } else if (layer.kind == "image") {
            x += " <imagelayer id=\"5\" name=\"back\"/>\n";
        } else if (layer.kind == "group") {
            // Groups recurse, so children are written inside the group element at any depth.
            x += " <group id=\"4\" name=\"g\">\n" + TmxLayers(layer.children) + " </group>\n";
        } else {
            x += " <layer id=\"1\" name=\"level\" width=\"" + layer.width + "\" height=\"" +
                 layer.height + "\">\n";
            if (layer.chunks)
                x += "  <data encoding=\"csv\"><chunk x=\"0\" y=\"0\" width=\"16\" "
                     "height=\"16\">1</chunk></data>\n";
            if (const auto& d = layer.data) {
                // Without an encoding the cells go out as CSV; otherwise `text` goes out as it is,
                // with the encoding and any compression as attributes.
                if (d->encoding.empty())
                    x += "  <data encoding=\"csv\">\n" + Csv(d->cells) + "</data>\n";
                else
                    x += "  <data encoding=\"" + d->encoding + "\"" +
                         (d->compression.empty() ? "" : " compression=\"" + d->compression + "\"") +
                         ">\n   " + d->text + "\n  </data>\n";
            }
            x += " </layer>\n";
        }
    }
    return x;
}

std::string Tmx(const TestMap& m) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" ";
    if (m.orientation) x += "orientation=\"" + *m.orientation + "\" ";
    // Tile size and render order are fixed; only what the cases vary comes from the map.
    x += "renderorder=\"right-down\" width=\"" + m.width + "\" height=\"" + m.height +
         "\" tilewidth=\"32\" tileheight=\"32\" infinite=\"" + (m.infinite ? "1" : "0") + "\">\n";
    if (!m.first.empty()) {
        x += " <properties>\n";
        for (const std::string& first : m.first)
            x +=
                "  <property name=\"first sprite number\" type=\"int\" value=\"" + first + "\"/>\n";
        x += " </properties>\n";
    }
    for (const TestTileset& t : m.tilesets) {
        x += " <tileset firstgid=\"" + t.firstGid + "\"";
        if (t.source) {
            // An external tileset is a bare reference: firstgid and source, no name or tiles.
            x += " source=\"" + *t.source + "\"/>\n";
            continue;
        }
        // Every embedded tileset claims 70 tiles of one 320 x 224 image, whatever its list of
        // sprites.
        x += " name=\"" + t.name +
             "\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"70\" columns=\"10\">\n"
             "  <image source=\"s.png\" width=\"320\" height=\"224\"/>\n";
        for (const auto& [id, sprite] : t.sprites)
            x += "  <tile id=\"" + std::to_string(id) +
                 "\">\n   <properties>\n    <property name=\"sprite number\" type=\"int\" "
                 "value=\"" +
                 sprite + "\"/>\n   </properties>\n  </tile>\n";
        x += " </tileset>\n";
    }
    return x + TmxLayers(m.layers) + "</map>\n";
}

// A number as JSON writes it, or the text as a string where it is none.
std::string JsonValue(const std::string& text) {
    // Text of only digits and minus signs goes out bare, anything else quoted: "41" stays 41, "4l"
    // becomes a string, and the empty string is quoted.
    const bool number = !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
    return number ? text : "\"" + text + "\"";
}

std::string JsonLayers(const std::vector<TestLayer>& layers) {
    std::string j = "[";
    for (const TestLayer& layer : layers) {
        // j is "[" until the first layer is added, so the separator goes only between layers.
        if (j.size() > 1) j += ",\n";
        if (layer.kind == "object") {
            j += R"({"type": "objectgroup", "id": 3, "name": "notes", "objects": []})";
        } else if (layer.kind == "image") {
            j += R"({"type": "imagelayer", "id": 5, "name": "back", "image": ""})";
        } else if (layer.kind == "group") {
            // Groups nest through a recursive call, as in TmxLayers.
            j += R"({"type": "group", "id": 4, "name": "g", "layers": )" +
                 JsonLayers(layer.children) + "}";
        } else {
            j += R"({"type": "tilelayer", "id": 1, "name": "level", "width": )" +
                 JsonValue(layer.width) + ", \"height\": " + JsonValue(layer.height);
            if (layer.chunks)
                j += R"(, "chunks": [{"x": 0, "y": 0, "width": 16, "height": 16, "data": [1]}])";
            if (const auto& d = layer.data) {
                if (d->encoding.empty()) {
                    j += ", \"data\": [";
                    for (std::size_t i = 0; i < d->cells.size(); ++i)
                        j += (i ? ", " : "") + std::to_string(d->cells[i]);
                    j += "]";
                } else {
                    j += ", \"encoding\": \"" + d->encoding + "\"";
                    if (!d->compression.empty())
                        j += ", \"compression\": \"" + d->compression + "\"";
                    // In JSON the encoded text is a string member named data.
                    j += ", \"data\": \"" + d->text + "\"";
                }
            }
            j += "}";
        }
    }
    return j + "]";
}

std::string Json(const TestMap& m) {
    // Mirrors Tmx member for member, so the two formats hold the same map.
    std::string j = "{\"type\": \"map\", \"version\": \"1.8\", ";
    if (m.orientation) j += "\"orientation\": \"" + *m.orientation + "\", ";
    j += "\"renderorder\": \"right-down\", \"width\": " + JsonValue(m.width) +
         ", \"height\": " + JsonValue(m.height) +
         ", \"tilewidth\": 32, \"tileheight\": 32, \"infinite\": " +
         (m.infinite ? "true" : "false") + ",\n";
    if (!m.first.empty()) {
        j += "\"properties\": [";
        for (std::size_t i = 0; i < m.first.size(); ++i)
            j += std::string(i ? ", " : "") +
                 R"({"name": "first sprite number", "type": "int", "value": )" +
                 JsonValue(m.first[i]) + "}";
        j += "],\n";
    }
    j += "\"tilesets\": [";
    for (const TestTileset& t : m.tilesets) {
        // As in JsonLayers, a separator goes before every tileset but the first.
        if (j.back() != '[') j += ",\n";
        j += "{\"firstgid\": " + JsonValue(t.firstGid);
        if (t.source) {
            j += ", \"source\": \"" + *t.source + "\"}";
            continue;
        }
        j += ", \"name\": \"" + t.name +
             R"(", "tilewidth": 32, "tileheight": 32, "tilecount": 70, "columns": 10, )"
             R"("image": "s.png", "imagewidth": 320, "imageheight": 224, "tiles": [)";
        for (std::size_t i = 0; i < t.sprites.size(); ++i)
            j += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(t.sprites[i].first) +
                 R"(, "properties": [{"name": "sprite number", "type": "int", "value": )" +
                 JsonValue(t.sprites[i].second) + "}]}";
        j += "]}";
    }
    return j + "],\n\"layers\": " + JsonLayers(m.layers) + "}\n";
}

std::string Packed(const Gids& gids) {
    std::string bytes;
    for (const std::uint32_t gid : gids)
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((gid >> shift) & 0xFF);
    return bytes;
}

std::string Compressed(const std::string& bytes, bool gzip) {
    z_stream s{};
    // Window bits 31 (15 + 16) ask zlib for a gzip wrapper and 15 for a zlib one; level 9 is the
    // strongest compression.
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound plus spare room lets a single deflate call with Z_FINISH end the stream, which
    // the check below expects.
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
    // Three bytes become four digits of 6 bits each; a short last group pads with '=', so two
    // bytes left give three digits and one '=', while 720 bytes make 960 digits with no padding.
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

TestData Cells(Gids gids) {
    return {"", "", std::move(gids), ""};
}
// The bytes are compressed already when a compression is given; its name only goes into the map.
TestData Base64Data(const std::string& bytes, const std::string& compression = "") {
    return {"base64", compression, {}, Base64(bytes)};
}

LevelMap MixedLevel() {
    LevelMap map;
    // Cell i is row i / 15 + 1 and column i % 15 + 1, counted from 1, holding sprite i % 70 + 1,
    // which is what kMixed gives with the default tileset.
    for (int i = 0; i < 180; ++i)
        map.at(i / 15 + 1, i % 15 + 1) = i % 70 + 1;
    return map;
}

// Returns the refusal's text, or "(read)" when the map reads, so one EXPECT_EQ shows both kinds of
// failure.
std::string Refusal(const std::string& map) {
    try {
        ReadTiledMap(map);
    } catch (const ToolError& error) {
        return error.what();
    }
    return "(read)";
}

// Each case in both formats.
struct Written {
    const char* format;
    std::string text;
};
std::vector<Written> BothFormats(const TestMap& map) {
    // The same description as TMX and as JSON, each named for SCOPED_TRACE.
    return {{"TMX", Tmx(map)}, {"JSON", Json(map)}};
}

// ---- Both formats

TEST(TiledMapReading, ReadsEveryLayerFormatTiledWrites) {
    // The 720 raw bytes; each compressed case wraps them before base64.
    const std::string packed = Packed(kMixed);
    const struct {
        const char* name;
        TestData data;
    } cases[] = {
        {"cells one by one", Cells(kMixed)},
        {"base64", Base64Data(packed)},
        {"base64, zlib", Base64Data(Compressed(packed, false), "zlib")},
        {"base64, gzip", Base64Data(Compressed(packed, true), "gzip")},
    };
    for (const auto& c : cases) {
        for (const auto& [format, text] : BothFormats(Level(c.data))) {
            SCOPED_TRACE(std::string(c.name) + ", " + format);
            // Every encoding, in both formats, must give the same sprites and the first sprite
            // number 41.
            const auto level = ReadTiledMap(text);
            EXPECT_EQ(test::Describe(level.sprites), test::Describe(MixedLevel()));
            EXPECT_EQ(level.firstSpriteNumber, 41);
        }
    }
}

// Tiles name their sprite by their property, whatever their place; a
// tileset no cell uses, other kinds of layer and groups are passed by.
TEST(TiledMapReading, TakesEachSpriteNumberFromItsTile) {
    // The foreign tileset keeps firstgid 1 and names no sprites, but no cell uses its gids 1 to 5,
    // since the other tileset starts at 6.
    TestMap map;
    TestTileset foreign;
    foreign.name = "other";
    // Tiles 70 and 71 carry the smallest and the largest 32-bit int.
    map.tilesets = {foreign, Tileset(6, 72, [](int t) -> std::int64_t {
                        return t < 70 ? t + 1 : t == 70 ? -2147483647 - 1 : 2147483647;
                    })};
    // Gid 76 is tile 70 and 77 is tile 71; every other cell's gid i % 70 + 6 is tile i % 70,
    // sprite i % 70 + 1, as in MixedLevel.
    const Gids gids = MakeGids([](int i) {
        return static_cast<std::uint32_t>(i == 0 ? 76 : i == 179 ? 77 : i % 70 + 6);
    });
    TestLayer group;
    group.kind = "group";
    group.children = {TileLayer(Cells(gids))};
    // The level's layer sits inside a group, between an object layer and an image layer.
    map.layers = {Layer("object"), group, Layer("image")};
    // Only the first and last cells differ from MixedLevel, holding the two extreme ints.
    LevelMap expected = MixedLevel();
    expected.at(1, 1) = -2147483647 - 1;
    expected.at(12, 15) = 2147483647;
    for (const auto& [format, text] : BothFormats(map)) {
        SCOPED_TRACE(format);
        const auto level = ReadTiledMap(text);
        EXPECT_EQ(test::Describe(level.sprites), test::Describe(expected));
        EXPECT_EQ(level.firstSpriteNumber, 41);
    }
}

TEST(TiledMapReading, RefusesWhatIsNoLevelInEitherFormat) {
    const auto with = [](const std::function<void(TestMap&)>& change) {
        TestMap map = Level();
        change(map);
        return map;
    };
    // Cell 17 is column 2 of row 1 counted from 0, which is why those refusals name the cell (2,
    // 1).
    const auto withCell = [&](std::uint32_t gid) {
        return Level(Cells(MakeGids(
            [gid](int i) { return i == 17 ? gid : kMixed[static_cast<std::size_t>(i)]; })));
    };
    const auto layer = [&](const std::function<void(TestLayer&)>& change) {
        return with([&](TestMap& m) { change(m.layers[0]); });
    };
    // With a second tileset at firstgid 71, gid 71 in cell 17 is that tileset's tile 0, while
    // every other cell is gid 1 of the first.
    const Gids tileOfTheOther = MakeGids([](int i) { return i == 17 ? 71u : 1u; });
    const struct {
        const char* name;
        TestMap map;
        std::string message;
    } cases[] = {
        {"isometric", with([](TestMap& m) { m.orientation = "isometric"; }),
         "the map's orientation is \"isometric\"; a level is an orthogonal map"},
        {"no orientation", with([](TestMap& m) { m.orientation.reset(); }),
         "the map's orientation is \"\"; a level is an orthogonal map"},
        {"infinite", with([](TestMap& m) { m.infinite = true; }),
         "the map is infinite; a level is a map of 15 x 12 cells"},
        {"16 x 12", with([](TestMap& m) { m.width = "16"; }),
         "the map is \"16\" x \"12\" cells; a level is 15 x 12"},
        {"15 x 11", with([](TestMap& m) { m.height = "11"; }),
         "the map is \"15\" x \"11\" cells; a level is 15 x 12"},
        {"no tile layer", with([](TestMap& m) { m.layers = {Layer("object")}; }),
         "the map has no tile layer; a level is one tile layer"},
        {"two tile layers", with([](TestMap& m) {
             // A copy of the tile layer inside a group makes two tile layers, so the count reaches
             // into groups.
             TestLayer group = Layer("group");
             group.children = {m.layers[0]};
             m.layers.push_back(group);
         }),
         "the map has 2 tile layers; a level is one tile layer"},
        {"a smaller layer", layer([](TestLayer& l) { l.width = "14"; }),
         "the tile layer \"level\" is \"14\" x \"12\" cells; a level is 15 x 12"},
        {"no data", layer([](TestLayer& l) { l.data.reset(); }),
         "the tile layer \"level\" holds no data; a tile layer has one"},
        {"chunks", layer([](TestLayer& l) {
             // Chunks take the place of the data, as in an infinite map.
             l.data.reset();
             l.chunks = true;
         }),
         "the tile layer \"level\" is stored in chunks, as in an infinite map; a level is 15 x 12 "
         "cells"},
        {"179 cells", Level(Cells(Gids(kMixed.begin(), kMixed.end() - 1))),
         "the tile layer \"level\" holds 179 cells; a level has 180 (15 x 12)"},
        {"181 cells", Level(Cells(Gids(181, 1))),
         "the tile layer \"level\" holds more than 180 cells; a level has 180 (15 x 12)"},
        {"a bad base64 character", Level({"base64", "", {}, "AQAA*AAA"}),
         "the layer's base64 data holds the character \"*\", which base64 does not use"},
        {"base64 cut short", Level({"base64", "", {}, "AQAAA"}),
         "the layer's base64 data is cut short"},
        {"plain base64 of 179 cells", Level(Base64Data(Packed(kMixed).substr(4))),
         "the layer's data holds 716 bytes; 15 x 12 cells take 720"},
        {"zlib of 181 cells",
         Level(Base64Data(Compressed(Packed(kMixed) + std::string("\1\0\0\0", 4), false), "zlib")),
         "the layer's zlib data unpacks to more than the 720 bytes of 15 x 12 cells"},
        {"a zlib bomb", Level(Base64Data(Compressed(std::string(20 << 20, '\0'), false), "zlib")),
         "the layer's zlib data unpacks to more than the 720 bytes of 15 x 12 cells"},
        {"gzip cut short",
         Level(Base64Data(Compressed(Packed(kMixed), true).substr(0, 20), "gzip")),
         "the layer's gzip data is cut short"},
        {"gzip read as zlib", Level(Base64Data(Compressed(Packed(kMixed), true), "zlib")),
         "the layer's zlib data is damaged (incorrect header check)"},
        {"zlib with more after it",
         Level(Base64Data(Compressed(Packed(kMixed), false) + "more", "zlib")),
         "the layer's zlib data goes on after its end"},
        {"zstd", Level({"base64", "zstd", {}, "KLUv/QBYAAA="}),
         "the tile layer \"level\" is compressed with \"zstd\", which trovik-level does not read; "
         "in Tiled, choose the tile layer format CSV, XML or Base64 (uncompressed, zlib or gzip)"},
        {"another encoding", Level({"hex", "", {}, "00"}),
         "the tile layer \"level\" has the encoding \"hex\", which Tiled does not write"},
        {"flipped across", withCell(0x80000001u),
         "the cell (2, 1) is flipped or rotated; a level has no flipped or rotated sprites"},
        {"flipped down", withCell(0x40000001u),
         "the cell (2, 1) is flipped or rotated; a level has no flipped or rotated sprites"},
        {"flipped on the diagonal", withCell(0x20000001u),
         "the cell (2, 1) is flipped or rotated; a level has no flipped or rotated sprites"},
        {"rotated as a hexagon", withCell(0x10000001u),
         "the cell (2, 1) is flipped or rotated; a level has no flipped or rotated sprites"},
        {"an empty cell", withCell(0),
         "the cell (2, 1) is empty; every cell of a level holds a sprite"},
        {"a tile past the tileset", withCell(71),
         "the cell (2, 1) holds the tile 70 of the tileset \"trovik sprites\", which has no "
         "\"sprite number\": only the tiles of the tileset that trovik-level exported name a "
         "sprite"},
        {"a tile of no tileset", with([](TestMap& m) {
             // Gid 3 lies below the only firstgid, 5, so no tileset holds it.
             m.tilesets = {Tileset(5, 70)};
             m.layers = {TileLayer(Cells(MakeGids([](int i) { return i == 17 ? 3u : 5u; })))};
         }),
         "the cell (2, 1) holds the tile 3, which no tileset has"},
        {"a tileset without sprite numbers", with([](TestMap& m) {
             // Renamed and emptied, the tileset names no sprite, so the very first cell, (0, 0),
             // is reported.
             m.tilesets[0].name = "dungeon";
             m.tilesets[0].sprites.clear();
         }),
         "the cell (0, 0) holds a tile of the tileset \"dungeon\"; only the tileset \"trovik "
         "sprites\" that trovik-level exported names sprites"},
        {"a tileset in its own file", with([](TestMap& m) {
             // An external tileset reference, with no name or tiles in the map.
             m.tilesets = {TestTileset{"1", "", "sprites.tsx", {}}};
         }),
         "the cell (0, 0) holds a tile of the tileset in \"sprites.tsx\", a separate file; "
         "trovik-level reads only the tileset it exported, embedded in the map"},
        {"a sprite number that is no number", with([](TestMap& m) {
             // 1 << 40 is 1099511627776, outside the 32-bit int range; JSON writes it as a bare
             // number.
             m.tilesets = {Tileset(1, 70, [](int t) { return t == 5 ? 1LL << 40 : t + 1; })};
         }),
         "the tile 5 of the tileset \"trovik sprites\" has the sprite number \"1099511627776\", "
         "which is no whole number"},
        {"a bad first gid", with([](TestMap& m) { m.tilesets[0].firstGid = "0"; }),
         "the tileset \"trovik sprites\" has the firstgid \"0\", which is no tile number"},
        {"a bad first sprite number", with([](TestMap& m) { m.first = {"4l"}; }),
         "the map's property \"first sprite number\" is \"4l\", which is no whole number"},
        // Read with a first sprite number it was not made with, every cell
        // would name another sprite: conservative, the map must say.
        {"no first sprite number", with([](TestMap& m) { m.first.clear(); }),
         "the map has no property \"first sprite number\", which the export writes; read with "
         "another one, every cell would name another sprite"},
        {"the first sprite number twice", with([](TestMap& m) {
             // Two entries make both Tmx and Json write the property twice.
             m.first = {"41", "41"};
         }),
         "the map has the property \"first sprite number\" twice"},
        // Another tileset's sprite numbers may come from another
        // configuration: only the exported one names sprites.
        {"a cell of another tileset whose tiles carry sprite numbers", with([&](TestMap& m) {
             // The borrowed tileset's tiles carry sprite numbers too, yet its tile 0 in cell 17 is
             // refused by the tileset's name.
             TestTileset other = Tileset(71, 70);
             other.name = "borrowed";
             m.tilesets.push_back(other);
             m.layers = {TileLayer(Cells(tileOfTheOther))};
         }),
         "the cell (2, 1) holds a tile of the tileset \"borrowed\"; only the tileset \"trovik "
         "sprites\" that trovik-level exported names sprites"},
        {"cells of two tilesets named as the export's", with([&](TestMap& m) {
             // This second tileset keeps the default name "trovik sprites".
             m.tilesets.push_back(Tileset(71, 70));
             m.layers = {TileLayer(Cells(tileOfTheOther))};
         }),
         "the cell (2, 1) holds a tile of a second tileset named \"trovik sprites\"; the cells of "
         "a level are tiles of the one tileset exported with it"},
        {"a tile's sprite number twice",
         with([](TestMap& m) { m.tilesets[0].sprites.emplace_back(3, "4"); }),
         "the tile 3 of the tileset \"trovik sprites\" has the property \"sprite number\" twice"},
        {"more tilesets than any map has", with([](TestMap& m) {
             // 1024 spare tilesets make 1025 in all, one past the limit the message gives.
             m.tilesets.resize(1025, TestTileset{"900", "spare", {}, {}});
         }),
         "the map has more than 1024 tilesets; a level's map has one"},
    };
    for (const auto& c : cases) {
        for (const auto& [format, text] : BothFormats(c.map)) {
            SCOPED_TRACE(std::string(c.name) + ", " + format);
            // Each case runs in both formats and must give the same text in each.
            EXPECT_EQ(Refusal(text), c.message);
        }
    }
}

// Nesting far deeper than any map is refused before it costs memory; a
// level under many groups still reads.
TEST(TiledMapReading, RefusesNestingFarDeeperThanAnyMap) {
    // 120 groups deep, under the 256 the refusal names, the level must still read.
    TestMap nested = Level();
    for (int i = 0; i < 120; ++i) {
        TestLayer group = Layer("group");
        // Each pass moves the layers into a new group, so the tile layer ends 120 groups down.
        group.children = std::move(nested.layers);
        nested.layers = {std::move(group)};
    }
    for (const auto& [format, text] : BothFormats(nested)) {
        SCOPED_TRACE(format);
        EXPECT_EQ(test::Describe(ReadTiledMap(text).sprites), test::Describe(MixedLevel()));
    }
    // Five million opening tags or brackets, never closed: the expected refusal is the depth
    // limit, not the document being cut short.
    const std::size_t depth = 5'000'000;
    std::string xml = "<map>";
    for (std::size_t i = 0; i < depth; ++i)
        xml += "<a>";
    // The nesting starts inside a member of a map object, so the JSON begins as a map.
    std::string json = "{\"type\": \"map\", \"editorsettings\": ";
    json.append(depth, '[');
    for (const std::string& map : {xml, json}) {
        SCOPED_TRACE(map.substr(0, 30));
        EXPECT_EQ(Refusal(map),
                  "the map is nested more than 256 deep; a Tiled map nests a few levels deep");
    }
}

// ---- What only one format can hold

TEST(TiledMapReading, RefusesWhatIsNoLevelInTmx) {
    const auto withData = [](const std::string& data) {
        std::string tmx = Tmx(Level());
        const std::size_t start = tmx.find("  <data");
        const std::size_t end = tmx.find("</data>\n") + 8;
        // Swaps the layer's data element, from "  <data" through the first "</data>\n" (8
        // characters), for `data`.
        return tmx.replace(start, end - start, data);
    };
    // Most cases replace only the layer's data, so the rest of the map stays valid and each
    // refusal comes from the data alone.
    const struct {
        const char* name;
        std::string tmx;
        std::string message;
    } cases[] = {
        {"not XML", "this is no map",
         "not a Tiled map: the XML is not well-formed at line 1, column 1 (syntax error)"},
        {"cut short", Tmx(Level()).substr(0, 300),
         "not a Tiled map: the XML is not well-formed at line 6, column 2 (unclosed token)"},
        {"another root", "<tileset/>", "not a Tiled map: its root element is <tileset>, not <map>"},
        {"two <data> elements",
         withData("<data encoding=\"csv\">" + Csv(kMixed) + "</data><data encoding=\"csv\">" +
                  Csv(kMixed) + "</data>\n"),
         "the tile layer \"level\" has 2 <data> elements; a tile layer has one"},
        {"a word in the CSV", withData("<data encoding=\"csv\">1,2,sand,4</data>\n"),
         "the layer's CSV data holds \"sand\", which is no tile number"},
        {"a comma too many", withData("<data encoding=\"csv\">1,2,</data>\n"),
         "the layer's CSV data holds \"\", which is no tile number"},
        {"no comma between rows", withData("<data encoding=\"csv\">1,2\n3,4</data>\n"),
         "the layer's CSV data holds \"2\n3\", which is no tile number"},
        {"beyond 32 bits", withData("<data encoding=\"csv\">4294967296</data>\n"),
         "the layer's CSV data holds \"4294967296\", which is no tile number"},
        {"compressed CSV", withData("<data encoding=\"csv\" compression=\"zlib\">1</data>\n"),
         "the tile layer \"level\" has compressed CSV data (\"zlib\"), which Tiled never writes"},
        {"a tile element with a bad gid", withData("<data><tile gid=\"x\"/></data>\n"),
         "a <tile> of the layer data has the gid \"x\", which is no tile number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Refusal(c.tmx), c.message);
    }
}

// The oldest layer format, and CSV as a hand might write it.
TEST(TiledMapReading, ReadsTileElementsAndLooseCsv) {
    std::string tiles = "<data>\n";
    std::string loose = "<data encoding=\"csv\">";
    // Tile elements carry one gid each; the loose CSV leads with a space, separates values with "
    // ,\t" and ends with CRLF.
    for (std::size_t i = 0; i < kMixed.size(); ++i) {
        tiles += "   <tile gid=\"" + std::to_string(kMixed[i]) + "\"/>\n";
        loose += (i ? " ,\t" : " ") + std::to_string(kMixed[i]);
    }
    // Whitespace around fields is taken, while the refused "2\n3" in the TMX cases shows that a
    // field cannot hold a line break inside it.
    for (const std::string& data : {tiles + "</data>\n", loose + "\r\n</data>\n"}) {
        std::string tmx = Tmx(Level());
        const std::size_t start = tmx.find("  <data");
        tmx.replace(start, tmx.find("</data>\n") + 8 - start, data);
        EXPECT_EQ(test::Describe(ReadTiledMap(tmx).sprites), test::Describe(MixedLevel()));
    }
}

// Entities could make a small file huge or read files the map does not
// own; a document type is refused before any of them is looked at.
TEST(TiledMapReading, RefusesEveryDocumentType) {
    // Each entity repeats the one before ten times, so c would come to 1000 characters; the
    // refusal comes from the DOCTYPE alone.
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE map [\n <!ENTITY a \"aaaaaaaaaa\">\n <!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n]>\n<map orientation=\"&c;\"/>\n";
    // A document type that names an outside file; it meets the same refusal.
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE map SYSTEM \"/etc/passwd\">\n<map/>\n";
    for (const std::string& tmx : {laughs, external}) {
        EXPECT_EQ(Refusal(tmx),
                  "the map declares a document type (<!DOCTYPE>), which no Tiled map has");
    }
}

TEST(TiledMapReading, RefusesWhatIsNoLevelInJson) {
    const std::string json = Json(Level());
    // Replaces the first occurrence only; EXPECT_NE flags a pattern that is not there, and the
    // JSON then stays unchanged.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string changed = json;
        const std::size_t at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? changed : changed.replace(at, from.size(), to);
    };
    // The layer's array starts with gid 1, so this text finds its first cell.
    const std::string data = "\"data\": [1, ";
    // Where a change would leave a value without a member, the old value moves under "_", so the
    // JSON stays well-formed and only the rule under test is broken.
    const struct {
        const char* name;
        std::string json;
        std::string message;
    } cases[] = {
        {"not JSON", "{ this is no map }",
         "not a Tiled map: the JSON is not well-formed at line 1, column 4 (invalid literal)"},
        {"cut short", json.substr(0, 300),
         "not a Tiled map: the JSON is not well-formed at line 3, column 51 (invalid string: "
         "missing closing quote)"},
        {"something after the map", json + "{}",
         "not a Tiled map: the JSON is not well-formed at line 5, column 1 (unexpected '{'; "
         "expected end of input)"},
        {"not UTF-8", replaced("\"level\"", "\"lev\xe9l\""),
         "not a Tiled map: the JSON is not well-formed at line 4, column 56 (invalid string: "
         "ill-formed UTF-8 byte)"},
        {"an array", "[1, 2]", "not a Tiled map: the JSON holds an array, not a map object"},
        {"a tileset file", replaced("\"type\": \"map\"", "\"type\": \"tileset\""),
         "not a Tiled map: its \"type\" is \"tileset\", not \"map\""},
        {"no type", replaced("\"type\": \"map\", ", ""),
         "not a Tiled map: it has no \"type\"; a map's is \"map\""},
        {"a member twice", replaced("\"width\": 15,", "\"width\": 15, \"width\": 15,"),
         "not a Tiled map: the map has \"width\" twice"},
        {"a number as a string", replaced("\"width\": 15", "\"width\": \"15\""),
         "not a Tiled map: \"width\" of the map is a string; Tiled writes a number there"},
        {"properties of old", replaced("\"properties\": [", "\"properties\": {\"x\": 1}, \"_\": ["),
         "not a Tiled map: \"properties\" of the map is an object; Tiled writes an array there"},
        {"a layer that is no object", replaced("\"layers\": [", "\"layers\": [1, "),
         "not a Tiled map: a layer is a number, not an object"},
        {"a fraction for a tile", replaced(data, "\"data\": [1.5, "),
         "the layer's data holds \"1.5\", which is no tile number"},
        {"a string for a tile", replaced(data, "\"data\": [\"1\", "),
         "the layer's data holds a string, which is no tile number"},
        {"beyond 32 bits", replaced(data, "\"data\": [4294967296, "),
         "the layer's data holds \"4294967296\", which is no tile number"},
        {"beyond 64 bits", replaced(data, "\"data\": [18446744073709551616, "),
         "the layer's data holds \"18446744073709551616\", which is no tile number"},
        {"negative", replaced(data, "\"data\": [-1, "),
         "the layer's data holds \"-1\", which is no tile number"},
        {"a number no type holds", replaced(data, "\"data\": [1e999, "),
         "not a Tiled map: the number at line 4, column 96 is too large for any type"},
        {"a string of cells without base64", replaced(data, "\"data\": \"1\", \"_\": [1, "),
         "the tile layer \"level\" has its data as a string, which Tiled writes only in base64"},
        {"an array of cells with base64", replaced(data, "\"encoding\": \"base64\", " + data),
         "the tile layer \"level\" has the encoding \"base64\" and its data as an array, which "
         "Tiled writes without one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Refusal(c.json), c.message);
    }
}

// What Tiled writes beside a level, and a byte-order mark, are passed by.
TEST(TiledMapReading, PassesByWhatJsonMapsHoldBesides) {
    std::string json = Json(Level());
    // 15 is the length of "\"properties\": [", so the class property goes first and the first
    // sprite number follows it.
    json.replace(json.find("\"properties\": ["), 15,
                 "\"properties\": [{\"name\": \"notes\", \"type\": \"class\", \"value\": "
                 "{\"a\": [1, {\"b\": null}]}}, ");
    json.insert(json.find("\"layers\""),
                "\"editorsettings\": {\"export\": {\"format\": \"tmj\"}},\n");
    // A UTF-8 byte-order mark and whitespace come before the JSON.
    const auto level = ReadTiledMap("\xEF\xBB\xBF \n" + json);
    EXPECT_EQ(test::Describe(level.sprites), test::Describe(MixedLevel()));
    EXPECT_EQ(level.firstSpriteNumber, 41);
}

TEST(TiledMapReading, RefusesAMapFileTooLargeOrNotAFile) {
    test::TempFolder folder;
    // One byte over kMaxMapFileSize, which the message gives as 16 MiB.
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
    // A missing file and a folder report the system's reason; /dev/null opens but is a character
    // device, not a plain file.
    EXPECT_EQ(refusal(folder.file("absent.tmx")),
              "cannot read " + folder.file("absent.tmx") + ": No such file or directory");
    EXPECT_EQ(refusal(folder.path()), "cannot read " + folder.path() + ": Is a directory");
    EXPECT_EQ(refusal("/dev/null"), "cannot read /dev/null: not a plain file");
}

} // namespace
} // namespace trovik
