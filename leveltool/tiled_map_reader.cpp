#include "leveltool/tiled_map_reader.h"

#include "files/read_file.h"
#include "leveltool/tool_error.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <expat.h>
#include <map>
#include <sys/stat.h>
#include <system_error>
#include <vector>
#include <zlib.h>

namespace trovik::leveltool {

namespace {

constexpr std::size_t kCells = LevelMap::kRows * LevelMap::kColumns;
constexpr std::size_t kLayerBytes = kCells * 4;
// Tiled keeps the flips and the hexagonal rotation of a cell in the top four
// bits of its gid.
constexpr std::uint32_t kFlipBits = 0xF0000000u;

using Gids = std::vector<std::uint32_t>;

std::string Quoted(std::string_view text) {
    // Long enough to recognise, short enough for one line.
    constexpr std::size_t kShown = 40;
    std::string shown(text.substr(0, kShown));
    if (text.size() > kShown) shown += "...";
    return "\"" + shown + "\"";
}

template <class Integer> std::optional<Integer> ParseInteger(std::string_view text) {
    Integer value{};
    const char* end = text.data() + text.size();
    if (text.empty() || text.front() == '+') return std::nullopt;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// ---- The document, as far as a level needs it

struct Tileset {
    std::string firstGid;
    std::string name;
    std::optional<std::string> source; // the tileset's own file, for one kept apart
    std::map<std::uint32_t, std::string> spriteNumbers; // tile id -> property value
};

struct TileLayer {
    std::string name;
    std::string width;
    std::string height;
    int dataElements = 0;
    std::string encoding;
    std::string compression;
    std::string text;  // CSV or base64
    Gids tileElements; // one <tile gid> per cell, the oldest form
    bool chunks = false;
};

struct Document {
    std::string root;
    std::string orientation;
    std::string width;
    std::string height;
    std::string infinite;
    std::optional<std::string> firstSpriteNumber;
    std::vector<Tileset> tilesets;
    std::vector<TileLayer> layers;
};

// Collects the document from expat's events. Elements are known by their
// path from the root, so a property of a tile is never taken for one of the map.
class Collector {
public:
    explicit Collector(XML_Parser parser) : parser_(parser) {}

    Document document;
    std::string refusal; // set when the parse was stopped on purpose

    static void XMLCALL Start(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<Collector*>(self)->start(name, attributes);
    }
    static void XMLCALL End(void* self, const XML_Char*) {
        static_cast<Collector*>(self)->path_.pop_back();
    }
    static void XMLCALL Characters(void* self, const XML_Char* text, int length) {
        static_cast<Collector*>(self)->characters(text, length);
    }
    static void XMLCALL Doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
        static_cast<Collector*>(self)->refuse(
            "the map declares a document type (<!DOCTYPE>), which no Tiled map has");
    }

private:
    static std::string Attribute(const XML_Char** attributes, const char* name) {
        for (int i = 0; attributes[i]; i += 2)
            if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
        return {};
    }
    static bool HasAttribute(const XML_Char** attributes, const char* name) {
        for (int i = 0; attributes[i]; i += 2)
            if (std::strcmp(attributes[i], name) == 0) return true;
        return false;
    }

    // True when the path ends with `tail`, the last being the element just started.
    bool endsWith(std::initializer_list<std::string_view> tail) const {
        if (path_.size() < tail.size()) return false;
        return std::equal(tail.begin(), tail.end(), path_.end() - static_cast<long>(tail.size()));
    }

    void refuse(std::string why) {
        if (refusal.empty()) refusal = std::move(why);
        XML_StopParser(parser_, XML_FALSE);
    }

    void start(const XML_Char* name, const XML_Char** attributes) {
        path_.emplace_back(name);
        Document& d = document;
        if (path_.size() == 1) {
            d.root = name;
            if (d.root != "map") return;
            d.orientation = Attribute(attributes, "orientation");
            d.width = Attribute(attributes, "width");
            d.height = Attribute(attributes, "height");
            d.infinite = Attribute(attributes, "infinite");
        } else if (path_.size() == 3 && endsWith({"map", "properties", "property"})) {
            if (Attribute(attributes, "name") == "first sprite number")
                d.firstSpriteNumber = Attribute(attributes, "value");
        } else if (path_.size() == 2 && endsWith({"map", "tileset"})) {
            d.tilesets.push_back({Attribute(attributes, "firstgid"),
                                  Attribute(attributes, "name"),
                                  std::nullopt,
                                  {}});
            if (HasAttribute(attributes, "source"))
                d.tilesets.back().source = Attribute(attributes, "source");
        } else if (path_.size() == 3 && endsWith({"map", "tileset", "tile"})) {
            tileId_ = ParseInteger<std::uint32_t>(Attribute(attributes, "id"));
        } else if (path_.size() == 5 && endsWith({"tileset", "tile", "properties", "property"})) {
            if (tileId_ && Attribute(attributes, "name") == "sprite number")
                d.tilesets.back().spriteNumbers[*tileId_] = Attribute(attributes, "value");
        } else if (endsWith({"map", "layer"}) || endsWith({"group", "layer"})) {
            d.layers.push_back({});
            TileLayer& layer = d.layers.back();
            layer.name = Attribute(attributes, "name");
            layer.width = Attribute(attributes, "width");
            layer.height = Attribute(attributes, "height");
        } else if (endsWith({"layer", "data"}) && !d.layers.empty()) {
            TileLayer& layer = d.layers.back();
            ++layer.dataElements;
            layer.encoding = Attribute(attributes, "encoding");
            layer.compression = Attribute(attributes, "compression");
        } else if (endsWith({"layer", "data", "tile"}) && !d.layers.empty()) {
            // No more than one past a level's cells is kept: enough to refuse the rest.
            Gids& gids = d.layers.back().tileElements;
            if (gids.size() <= kCells) {
                const std::string gid = Attribute(attributes, "gid");
                const auto value = gid.empty() ? std::optional<std::uint32_t>(0)
                                               : ParseInteger<std::uint32_t>(gid);
                if (!value)
                    return refuse("a <tile> of the layer data has the gid " + Quoted(gid) +
                                  ", which is no tile number");
                gids.push_back(*value);
            }
        } else if (endsWith({"layer", "data", "chunk"}) && !d.layers.empty()) {
            d.layers.back().chunks = true;
        }
    }

    void characters(const XML_Char* text, int length) {
        if (!path_.empty() && path_.back() == "data" && endsWith({"layer", "data"}) &&
            !document.layers.empty())
            document.layers.back().text.append(text, static_cast<std::size_t>(length));
    }

    XML_Parser parser_;
    std::vector<std::string> path_;
    std::optional<std::uint32_t> tileId_;
};

Document Parse(std::string_view tmx) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) throw std::bad_alloc();
    struct Free {
        XML_Parser p;
        ~Free() { XML_ParserFree(p); }
    } freeParser{parser};

    Collector collector(parser);
    XML_SetUserData(parser, &collector);
    XML_SetElementHandler(parser, Collector::Start, Collector::End);
    XML_SetCharacterDataHandler(parser, Collector::Characters);
    XML_SetStartDoctypeDeclHandler(parser, Collector::Doctype);
    // Never fetch an external entity or document type, even if one slipped through.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // expat takes the length as an int; the file limit keeps it far below.
    const XML_Status status = XML_Parse(parser, tmx.data(), static_cast<int>(tmx.size()), XML_TRUE);
    if (!collector.refusal.empty()) throw ToolError(collector.refusal);
    if (status != XML_STATUS_OK) {
        throw ToolError("not a Tiled map: the XML is not well-formed at line " +
                        std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
                        std::to_string(XML_GetCurrentColumnNumber(parser) + 1) + " (" +
                        XML_ErrorString(XML_GetErrorCode(parser)) + ")");
    }
    return std::move(collector.document);
}

// ---- Layer data

Gids FromCsv(std::string_view text) {
    Gids gids;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view token = Trimmed(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const auto gid = ParseInteger<std::uint32_t>(token);
        if (!gid)
            throw ToolError("the layer's CSV data holds " + Quoted(token) +
                            ", which is no tile number");
        gids.push_back(*gid);
        if (gids.size() > kCells) break;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return gids;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string FromBase64(std::string_view text) {
    std::string bytes;
    std::uint32_t bits = 0;
    int held = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (IsSpace(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = Base64Value(c);
        if (value < 0 || padding > 0)
            throw ToolError("the layer's base64 data holds the character " +
                            Quoted(std::string(1, c)) + ", which base64 does not use");
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>((bits >> held) & 0xFFu);
        }
    }
    if (padding > 2 || held >= 6) throw ToolError("the layer's base64 data is cut short");
    return bytes;
}

// Inflates at most `limit` bytes; more is refused without being produced.
std::string Inflate(const std::string& compressed, bool gzip, std::size_t limit) {
    const std::string kind = gzip ? "gzip" : "zlib";
    z_stream stream{};
    if (inflateInit2(&stream, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) throw std::bad_alloc();
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};

    std::string out(limit + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const std::size_t produced = out.size() - stream.avail_out;
    if (produced > limit)
        throw ToolError("the layer's " + kind + " data unpacks to more than the " +
                        std::to_string(limit) + " bytes of 15 x 12 cells");
    if (result == Z_BUF_ERROR || (result == Z_OK && stream.avail_in == 0))
        throw ToolError("the layer's " + kind + " data is cut short");
    if (result != Z_STREAM_END)
        throw ToolError("the layer's " + kind + " data is damaged" +
                        (stream.msg ? std::string(" (") + stream.msg + ")" : std::string()));
    if (stream.avail_in != 0)
        throw ToolError("the layer's " + kind + " data goes on after its end");
    out.resize(produced);
    return out;
}

Gids FromBytes(const std::string& bytes) {
    if (bytes.size() != kLayerBytes)
        throw ToolError("the layer's data holds " + std::to_string(bytes.size()) +
                        " bytes; 15 x 12 cells take " + std::to_string(kLayerBytes));
    Gids gids;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const auto byte = [&](std::size_t k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + k]));
        };
        gids.push_back(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
    }
    return gids;
}

Gids LayerGids(const TileLayer& layer) {
    const std::string shownName = Quoted(layer.name);
    if (layer.dataElements != 1)
        throw ToolError("the tile layer " + shownName + " has " +
                        std::to_string(layer.dataElements) +
                        " <data> elements; a tile layer has one");
    if (layer.chunks)
        throw ToolError("the tile layer " + shownName +
                        " is stored in chunks, as in an infinite map; a level is 15 x 12 cells");
    Gids gids;
    if (layer.encoding.empty()) {
        gids = layer.tileElements;
    } else if (layer.encoding == "csv") {
        if (!layer.compression.empty())
            throw ToolError("the tile layer " + shownName + " has compressed CSV data (" +
                            Quoted(layer.compression) + "), which Tiled never writes");
        gids = FromCsv(layer.text);
    } else if (layer.encoding == "base64") {
        const std::string packed = FromBase64(layer.text);
        if (layer.compression.empty()) {
            gids = FromBytes(packed);
        } else if (layer.compression == "zlib" || layer.compression == "gzip") {
            gids = FromBytes(Inflate(packed, layer.compression == "gzip", kLayerBytes));
        } else {
            throw ToolError("the tile layer " + shownName + " is compressed with " +
                            Quoted(layer.compression) +
                            ", which trovik-level does not read; in Tiled, choose the tile "
                            "layer format CSV, XML or Base64 (uncompressed, zlib or gzip)");
        }
    } else {
        throw ToolError("the tile layer " + shownName + " has the encoding " +
                        Quoted(layer.encoding) + ", which Tiled does not write");
    }
    if (gids.size() != kCells)
        throw ToolError("the tile layer " + shownName + " holds " +
                        (gids.size() > kCells ? "more than " + std::to_string(kCells)
                                              : std::to_string(gids.size())) +
                        " cells; a level has 180 (15 x 12)");
    return gids;
}

// ---- From tiles to sprite numbers

struct KnownTileset {
    std::uint32_t firstGid;
    const Tileset* tileset;
};

std::vector<KnownTileset> ByFirstGid(const Document& d) {
    std::vector<KnownTileset> known;
    for (const Tileset& tileset : d.tilesets) {
        const auto firstGid = ParseInteger<std::uint32_t>(tileset.firstGid);
        if (!firstGid || *firstGid == 0)
            throw ToolError("the tileset " + Quoted(tileset.name) + " has the firstgid " +
                            Quoted(tileset.firstGid) + ", which is no tile number");
        known.push_back({*firstGid, &tileset});
    }
    std::sort(known.begin(), known.end(),
              [](const KnownTileset& a, const KnownTileset& b) { return a.firstGid < b.firstGid; });
    return known;
}

std::int32_t SpriteOf(std::uint32_t gid, const std::vector<KnownTileset>& tilesets,
                      const std::string& cell) {
    if (gid & kFlipBits)
        throw ToolError(cell + " is flipped or rotated; a level has no flipped or rotated sprites");
    if (gid == 0) throw ToolError(cell + " is empty; every cell of a level holds a sprite");
    const auto after =
        std::upper_bound(tilesets.begin(), tilesets.end(), gid,
                         [](std::uint32_t g, const KnownTileset& t) { return g < t.firstGid; });
    if (after == tilesets.begin())
        throw ToolError(cell + " holds the tile " + std::to_string(gid) + ", which no tileset has");
    const KnownTileset& known = *(after - 1);
    const Tileset& tileset = *known.tileset;
    if (tileset.source)
        throw ToolError(cell + " holds a tile of the tileset in " + Quoted(*tileset.source) +
                        ", a separate file; trovik-level reads only the tileset it exported, "
                        "embedded in the map");
    const std::uint32_t id = gid - known.firstGid;
    const auto property = tileset.spriteNumbers.find(id);
    if (property == tileset.spriteNumbers.end())
        throw ToolError(cell + " holds the tile " + std::to_string(id) + " of the tileset " +
                        Quoted(tileset.name) +
                        ", which has no \"sprite number\": only the tiles of the tileset "
                        "that trovik-level exported name a sprite");
    const auto sprite = ParseInteger<std::int32_t>(property->second);
    if (!sprite)
        throw ToolError("the tile " + std::to_string(id) + " of the tileset " +
                        Quoted(tileset.name) + " has the sprite number " +
                        Quoted(property->second) + ", which is no whole number");
    return *sprite;
}

} // namespace

ImportedLevel ReadTiledMap(std::string_view tmx) {
    if (tmx.size() > kMaxMapFileSize)
        throw ToolError("the map is larger than " + std::to_string(kMaxMapFileSize >> 20) + " MiB");
    const Document d = Parse(tmx);
    if (d.root != "map")
        throw ToolError("not a Tiled map: its root element is <" + d.root + ">, not <map>");
    if (d.orientation != "orthogonal")
        throw ToolError("the map's orientation is " + Quoted(d.orientation) +
                        "; a level is an orthogonal map");
    if (d.infinite == "1")
        throw ToolError("the map is infinite; a level is a map of 15 x 12 cells");
    if (d.width != "15" || d.height != "12")
        throw ToolError("the map is " + Quoted(d.width) + " x " + Quoted(d.height) +
                        " cells; a level is 15 x 12");
    if (d.layers.empty()) throw ToolError("the map has no tile layer; a level is one tile layer");
    if (d.layers.size() > 1)
        throw ToolError("the map has " + std::to_string(d.layers.size()) +
                        " tile layers; a level is one tile layer");
    const TileLayer& layer = d.layers.front();
    if (layer.width != "15" || layer.height != "12")
        throw ToolError("the tile layer " + Quoted(layer.name) + " is " + Quoted(layer.width) +
                        " x " + Quoted(layer.height) + " cells; a level is 15 x 12");

    const Gids gids = LayerGids(layer);
    const std::vector<KnownTileset> tilesets = ByFirstGid(d);
    ImportedLevel level;
    for (int row = 1; row <= LevelMap::kRows; ++row) {
        for (int column = 1; column <= LevelMap::kColumns; ++column) {
            const std::size_t index =
                static_cast<std::size_t>((row - 1) * LevelMap::kColumns + column - 1);
            const std::string cell =
                "the cell (" + std::to_string(column - 1) + ", " + std::to_string(row - 1) + ")";
            level.sprites.at(row, column) = SpriteOf(gids[index], tilesets, cell);
        }
    }
    if (d.firstSpriteNumber) {
        level.firstSpriteNumber = ParseInteger<std::int32_t>(*d.firstSpriteNumber);
        if (!level.firstSpriteNumber)
            throw ToolError("the map's property \"first sprite number\" is " +
                            Quoted(*d.firstSpriteNumber) + ", which is no whole number");
    }
    return level;
}

std::string ReadMapFile(const std::string& path) {
    try {
        return files::ReadWholeFile(path, kMaxMapFileSize);
    } catch (const std::system_error& error) {
        switch (error.code().value()) {
        case EFBIG:
            throw ToolError("cannot read " + path + ": larger than " +
                            std::to_string(kMaxMapFileSize >> 20) +
                            " MiB, far more than a level's map");
        case EACCES: {
            // The reader refuses a pipe or a device as it refuses a file the
            // user may not read; the message tells them apart.
            struct stat info {};
            if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
                !S_ISDIR(info.st_mode))
                throw ToolError("cannot read " + path + ": not a plain file");
            break;
        }
        default:
            break;
        }
        throw ToolError("cannot read " + path + ": " + std::strerror(error.code().value()));
    }
}

} // namespace trovik::leveltool
