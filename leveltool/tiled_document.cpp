/*
 * Turns a TiledDocument filled by either reader into an ImportedLevel. LevelOfDocument checks the
 * map's shape and its "first sprite number" property. LayerGids then decodes the one kept tile
 * layer (plain numbers, CSV, or base64 that may be zlib or gzip packed) into exactly kLevelCells
 * gids, and SpriteNumbers maps each gid to a sprite through the tile properties of the embedded
 * exported tileset. The TiledDocument setters keep the bounds the readers rely on: one first
 * sprite number, at most kMaxTilesets tilesets, one sprite number per tile, and only the first
 * tile layer kept. Each refusal is a ToolError whose text names the offending part through Quoted.
 */
#include "leveltool/tiled_document.h"

#include "leveltool/tool_error.h"

#include <algorithm>
#include <zlib.h>

namespace trovik::leveltool {

namespace {

// Each cell is one 32-bit gid, so the raw base64 form of a level layer is exactly kLevelCells x 4
// bytes.
constexpr std::size_t kLayerBytes = kLevelCells * 4;
// Tiled keeps the flips and the hexagonal rotation of a cell in the top four
// bits of its gid.
constexpr std::uint32_t kFlipBits = 0xF0000000u;
// The tileset the export writes, whose tiles alone name sprites.
constexpr std::string_view kExportedTileset = "trovik sprites";

// Only these four characters count as space; form feed and vertical tab do not, and the locale
// plays no part as it would with std::isspace.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Strips both ends; a token of spaces alone becomes empty, which ParseInteger then refuses.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// ---- Layer data

Gids FromCsv(std::string_view text) {
    // Splits on commas and parses each trimmed token. An empty text or a trailing comma yields an
    // empty last token, which is refused as no tile number.
    Gids gids;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view token = Trimmed(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // ParseInteger refuses a '+', a minus sign (no unsigned value has one), inner spaces and
        // values past 4294967295.
        const auto gid = ParseInteger<std::uint32_t>(token);
        if (!gid)
            throw ToolError("the layer's CSV data holds " + Quoted(token) +
                            ", which is no tile number");
        gids.push_back(*gid);
        // Stops one past a level's cell count, so a huge CSV cannot grow the vector; LayerGids
        // then reports "more than 180".
        if (gids.size() > kLevelCells) break;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return gids;
}

// By hand: the libraries that decode base64 (GLib, OpenSSL) would each be a
// dependency of their own for these few lines.
int Base64Value(char c) {
    // Maps the standard alphabet to 0–63; any other character, including '-' and '_', gives -1.
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Packs 6 bits per character into `bits` and emits the top byte whenever 8 or more are held.
// `held` cycles 0, 6, 4, 2, so the mask alone keeps the bits that matter. Example: "QQ==" gives
// Q=16 twice, so bits=1040 and held=12→4, and one byte (1040>>4)&0xFF = 65 is emitted.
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
        // Once an '=' has been seen, any further data character is refused, so padding can only
        // come at the end.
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
    // held == 6 means a final group of a single character, which cannot hold a byte. Missing
    // padding is accepted.
    if (padding > 2 || held >= 6) throw ToolError("the layer's base64 data is cut short");
    return bytes;
}

// Inflates at most `limit` bytes; more is refused without being produced.
std::string Inflate(const std::string& compressed, bool gzip, std::size_t limit) {
    const std::string kind = gzip ? "gzip" : "zlib";
    z_stream stream{};
    // 16 + MAX_WBITS makes zlib expect a gzip header and trailer; MAX_WBITS alone expects a zlib
    // header. A failed initialisation is reported as bad_alloc.
    if (inflateInit2(&stream, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) throw std::bad_alloc();
    // Frees zlib's state on every exit, including each throw below.
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};

    // One byte more than the limit: if inflate fills it, the data is too long, and nothing past
    // that byte is ever produced.
    std::string out(limit + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // A single call with Z_FINISH suffices because all the input and the whole output buffer are
    // handed over at once.
    const int result = inflate(&stream, Z_FINISH);
    const std::size_t produced = out.size() - stream.avail_out;
    // Checked first, since a full buffer also makes inflate report an error that would otherwise
    // read as "cut short".
    if (produced > limit)
        throw ToolError("the layer's " + kind + " data unpacks to more than the " +
                        std::to_string(limit) + " bytes of 15 x 12 cells");
    // With output room left, Z_BUF_ERROR or Z_OK with no input remaining both mean the stream
    // stopped before its end marker.
    if (result == Z_BUF_ERROR || (result == Z_OK && stream.avail_in == 0))
        throw ToolError("the layer's " + kind + " data is cut short");
    if (result != Z_STREAM_END)
        throw ToolError("the layer's " + kind + " data is damaged" +
                        (stream.msg ? std::string(" (") + stream.msg + ")" : std::string()));
    // Bytes after the stream's end are refused rather than ignored.
    if (stream.avail_in != 0)
        throw ToolError("the layer's " + kind + " data goes on after its end");
    out.resize(produced);
    return out;
}

// Little-endian, four bytes per gid: bytes 01 00 00 00 give gid 1. Any other length than
// kLayerBytes is refused, so these paths always yield exactly kLevelCells gids.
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

// Exactly one <data> element and no chunks are required before the encoding decides how its
// contents are read.
Gids LayerGids(const TiledLayer& layer) {
    const std::string shownName = Quoted(layer.name);
    if (layer.chunks)
        throw ToolError("the tile layer " + shownName +
                        " is stored in chunks, as in an infinite map; a level is 15 x 12 cells");
    if (layer.dataElements == 0)
        throw ToolError("the tile layer " + shownName + " holds no data; a tile layer has one");
    if (layer.dataElements > 1)
        throw ToolError("the tile layer " + shownName + " has " +
                        std::to_string(layer.dataElements) +
                        " <data> elements; a tile layer has one");
    Gids gids;
    if (layer.encoding.empty()) {
        // An empty encoding means the reader already collected one number per cell into `cells`.
        gids = layer.cells;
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
    // The final count check for every path. CSV and `cells` stop one past the limit, so an
    // oversize count is reported as "more than 180" rather than as its true size.
    if (gids.size() != kLevelCells)
        throw ToolError("the tile layer " + shownName + " holds " +
                        (gids.size() > kLevelCells ? "more than " + std::to_string(kLevelCells)
                                                   : std::to_string(gids.size())) +
                        " cells; a level has 180 (15 x 12)");
    return gids;
}

// ---- From tiles to sprite numbers

struct KnownTileset {
    // Parsed and nonzero, because gid 0 is an empty cell.
    std::uint32_t firstGid;
    // Points into the document's tileset vector, so it is valid only while that document lives
    // unchanged.
    const TiledTileset* tileset;
};

// Sorted ascending so that upper_bound can find the tileset that owns a gid.
std::vector<KnownTileset> ByFirstGid(const TiledDocument& d) {
    std::vector<KnownTileset> known;
    for (const TiledTileset& tileset : d.tilesets()) {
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

// The sprite number of a cell. Only the exported tileset names sprites:
// another tileset's "sprite number" may come from another configuration,
// so a level builder's map is refused rather than read with other sprites.
class SpriteNumbers {
public:
    explicit SpriteNumbers(const TiledDocument& d) : tilesets_(ByFirstGid(d)) {}

    // `cell` is the cell's description, used only to begin each error message.
    std::int32_t of(std::uint32_t gid, const std::string& cell) {
        // The flip bits are refused before the lookup; masking them off instead would accept a
        // flipped sprite.
        if (gid & kFlipBits)
            throw ToolError(cell +
                            " is flipped or rotated; a level has no flipped or rotated sprites");
        if (gid == 0) throw ToolError(cell + " is empty; every cell of a level holds a sprite");
        // Finds the first tileset whose firstGid is above gid; the one before it owns the gid.
        // Example: with tilesets at 1 and 100, gid 150 picks 100, so id = 50.
        const auto after =
            std::upper_bound(tilesets_.begin(), tilesets_.end(), gid,
                             [](std::uint32_t g, const KnownTileset& t) { return g < t.firstGid; });
        if (after == tilesets_.begin())
            throw ToolError(cell + " holds the tile " + std::to_string(gid) +
                            ", which no tileset has");
        const KnownTileset& known = *(after - 1);
        const TiledTileset& tileset = *known.tileset;
        if (tileset.source)
            throw ToolError(cell + " holds a tile of the tileset in " + Quoted(*tileset.source) +
                            ", a separate file; trovik-level reads only the tileset it exported, "
                            "embedded in the map");
        if (tileset.name != kExportedTileset)
            throw ToolError(cell + " holds a tile of the tileset " + Quoted(tileset.name) +
                            "; only the tileset \"trovik sprites\" that trovik-level exported "
                            "names sprites");
        // Remembers the first tileset used, so that every cell comes from the same tileset object
        // even when two embedded tilesets share the exported name.
        if (used_ && used_ != &tileset)
            throw ToolError(cell + " holds a tile of a second tileset named \"trovik sprites\"; "
                                   "the cells of a level are tiles of the one tileset exported "
                                   "with it");
        used_ = &tileset;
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

private:
    std::vector<KnownTileset> tilesets_;
    const TiledTileset* used_ = nullptr;
};

} // namespace

// Cuts to 40 bytes and adds "..." when longer, keeping a file's long value from filling the
// message.
std::string Quoted(std::string_view text) {
    // Long enough to recognise, short enough for one line.
    constexpr std::size_t kShown = 40;
    std::string shown(text.substr(0, kShown));
    if (text.size() > kShown) shown += "...";
    return "\"" + shown + "\"";
}

std::string NestingRefusal() {
    return "the map is nested more than " + std::to_string(kMaxNesting) +
           " deep; a Tiled map nests a few levels deep";
}

void TiledDocument::setFirstSpriteNumber(std::string value) {
    if (firstSpriteNumber_)
        throw ToolError("the map has the property \"first sprite number\" twice");
    firstSpriteNumber_ = std::move(value);
}

// The 1025th tileset is refused. The reference returned lets a reader add sprite numbers, but the
// next addTileset may reallocate the vector and invalidate it.
TiledTileset& TiledDocument::addTileset(TiledTileset tileset) {
    if (tilesets_.size() == kMaxTilesets)
        throw ToolError("the map has more than " + std::to_string(kMaxTilesets) +
                        " tilesets; a level's map has one");
    return tilesets_.emplace_back(std::move(tileset));
}

void TiledDocument::setSpriteNumber(TiledTileset& tileset, std::uint32_t id, std::string value) {
    // emplace leaves an existing entry unchanged and reports false, which is what detects the
    // duplicate.
    if (!tileset.spriteNumbers.emplace(id, std::move(value)).second)
        throw ToolError("the tile " + std::to_string(id) + " of the tileset " +
                        Quoted(tileset.name) + " has the property \"sprite number\" twice");
}

TiledLayer* TiledDocument::addTileLayer(TiledLayer layer) {
    // Every tile layer is counted, so the refusal can give the exact number, but only the first is
    // stored. A reader given null skips that layer's contents, and firstTileLayer_ stays
    // default-constructed when no layer comes at all.
    if (++tileLayerCount_ > 1) return nullptr;
    firstTileLayer_ = std::move(layer);
    return &firstTileLayer_;
}

ImportedLevel LevelOfDocument(const TiledDocument& d) {
    if (d.orientation != "orthogonal")
        throw ToolError("the map's orientation is " + Quoted(d.orientation) +
                        "; a level is an orthogonal map");
    if (d.infinite) throw ToolError("the map is infinite; a level is a map of 15 x 12 cells");
    // Compared as text, so "015" or "15.0" is refused in both formats alike.
    if (d.width != "15" || d.height != "12")
        throw ToolError("the map is " + Quoted(d.width) + " x " + Quoted(d.height) +
                        " cells; a level is 15 x 12");
    // Cell numbers mean sprites only with the first sprite number they were
    // written with; without it every cell could be read shifted.
    if (!d.firstSpriteNumber())
        throw ToolError("the map has no property \"first sprite number\", which the export "
                        "writes; read with another one, every cell would name another sprite");
    const auto first = ParseInteger<std::int32_t>(*d.firstSpriteNumber());
    if (!first)
        throw ToolError("the map's property \"first sprite number\" is " +
                        Quoted(*d.firstSpriteNumber()) + ", which is no whole number");
    if (d.tileLayerCount() == 0)
        throw ToolError("the map has no tile layer; a level is one tile layer");
    if (d.tileLayerCount() > 1)
        throw ToolError("the map has " + std::to_string(d.tileLayerCount()) +
                        " tile layers; a level is one tile layer");
    const TiledLayer& layer = d.firstTileLayer();
    if (layer.width != "15" || layer.height != "12")
        throw ToolError("the tile layer " + Quoted(layer.name) + " is " + Quoted(layer.width) +
                        " x " + Quoted(layer.height) + " cells; a level is 15 x 12");

    const Gids gids = LayerGids(layer);
    SpriteNumbers spriteNumbers(d);
    ImportedLevel level;
    level.firstSpriteNumber = *first;
    // LevelMap::at is 1-based while the gid index and the message coordinates are 0-based.
    // Example: row 2, column 3 gives index 1 x 15 + 2 = 17 and the message "(2, 1)".
    for (int row = 1; row <= LevelMap::kRows; ++row) {
        for (int column = 1; column <= LevelMap::kColumns; ++column) {
            const std::size_t index =
                static_cast<std::size_t>((row - 1) * LevelMap::kColumns + column - 1);
            const std::string cell =
                "the cell (" + std::to_string(column - 1) + ", " + std::to_string(row - 1) + ")";
            // Cells are read in row order, so the first refusal is the one for the earliest
            // failing cell.
            level.sprites.at(row, column) = spriteNumbers.of(gids[index], cell);
        }
    }
    return level;
}

} // namespace trovik::leveltool
