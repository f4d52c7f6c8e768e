// The document of a map in Tiled's JSON format, through nlohmann's SAX
// events: nothing of the file is kept but what a level needs, so a hostile
// file costs no more memory than its own bytes.

#include "leveltool/tiled_document.h"
#include "leveltool/tool_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace trovik::leveltool {

namespace {

using Json = nlohmann::json;

enum class Kind { Null, Boolean, Number, String, Array, Object };

const char* Named(Kind kind) {
    switch (kind) {
    case Kind::Null:
        return "null";
    case Kind::Boolean:
        return "true or false";
    case Kind::Number:
        return "a number";
    case Kind::String:
        return "a string";
    case Kind::Array:
        return "an array";
    case Kind::Object:
        return "an object";
    }
    return "a value";
}

// What a JSON object or array is in a Tiled map.
enum class Role {
    Other, // passed by
    Map,
    MapProperties,
    MapProperty,
    Tilesets,
    Tileset,
    Tiles,
    Tile,
    TileProperties,
    TileProperty,
    Layers,
    Layer,
    LayerData,
};

const char* Named(Role role) {
    switch (role) {
    case Role::Map:
        return "the map";
    case Role::MapProperty:
    case Role::TileProperty:
        return "a property";
    case Role::Tileset:
        return "a tileset";
    case Role::Tile:
        return "a tile";
    case Role::Layer:
        return "a layer";
    default:
        return "a value";
    }
}

using Kinds = unsigned;
constexpr Kinds Of(Kind kind) {
    return 1u << static_cast<unsigned>(kind);
}
constexpr Kinds kNumber = Of(Kind::Number);
constexpr Kinds kString = Of(Kind::String);
constexpr Kinds kArray = Of(Kind::Array);
// A property's value is read where it is a number or a string; a class
// property's object is passed by.
constexpr Kinds kAny = ~0u;

// A member the reader takes: which object, its name, what it holds.
struct Member {
    Role object;
    std::string_view name;
    Kinds kinds;
    Role role = Role::Other; // for an array: what it is
};

const Member kMembers[] = {
    {Role::Map, "type", kString},
    {Role::Map, "orientation", kString},
    {Role::Map, "width", kNumber},
    {Role::Map, "height", kNumber},
    {Role::Map, "infinite", Of(Kind::Boolean)},
    {Role::Map, "properties", kArray, Role::MapProperties},
    {Role::Map, "tilesets", kArray, Role::Tilesets},
    {Role::Map, "layers", kArray, Role::Layers},
    {Role::MapProperty, "name", kString},
    {Role::MapProperty, "value", kAny},
    {Role::Tileset, "firstgid", kNumber},
    {Role::Tileset, "name", kString},
    {Role::Tileset, "source", kString},
    {Role::Tileset, "tiles", kArray, Role::Tiles},
    {Role::Tile, "id", kNumber},
    {Role::Tile, "properties", kArray, Role::TileProperties},
    {Role::TileProperty, "name", kString},
    {Role::TileProperty, "value", kAny},
    {Role::Layer, "type", kString},
    {Role::Layer, "name", kString},
    {Role::Layer, "width", kNumber},
    {Role::Layer, "height", kNumber},
    {Role::Layer, "data", kArray | kString, Role::LayerData},
    {Role::Layer, "encoding", kString},
    {Role::Layer, "compression", kString},
    {Role::Layer, "chunks", kArray},
    {Role::Layer, "layers", kArray, Role::Layers},
};

// The objects that the arrays of a map hold.
Role ElementRole(Role array) {
    switch (array) {
    case Role::MapProperties:
        return Role::MapProperty;
    case Role::Tilesets:
        return Role::Tileset;
    case Role::Tiles:
        return Role::Tile;
    case Role::TileProperties:
        return Role::TileProperty;
    case Role::Layers:
        return Role::Layer;
    default:
        return Role::Other;
    }
}

// An open object or array, and what its members gave so far: they come in
// any order, so an object is taken when it ends.
struct Frame {
    Role role = Role::Other;
    bool array = false;
    const Member* member = nullptr; // the member whose value comes next, if taken
    std::set<std::string_view> seen;

    std::optional<std::string> name;  // a property's
    std::optional<std::string> value; // a property's
    std::optional<std::string> type;  // a layer's
    std::optional<std::string> id;    // a tile's
    std::vector<std::string> sprites; // a tile's "sprite number" properties
    TiledTileset tileset;             // a tileset's
    TiledLayer layer;                 // a layer's
    bool dataArray = false;           // a layer's data came as an array
    std::size_t tileLayers = 0;       // a group's tile layers, and the first of them
    std::optional<TiledLayer> firstTileLayer;
};

class Collector : public Json::json_sax_t {
public:
    explicit Collector(std::string_view json) : json_(json) {}

    TiledDocument document;
    std::string failure; // the parser's, when the JSON is not well-formed

    bool null() override { return scalar(Kind::Null, "null"); }
    bool boolean(bool value) override { return scalar(Kind::Boolean, value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override {
        return scalar(Kind::Number, std::to_string(value));
    }
    bool number_unsigned(number_unsigned_t value) override {
        return scalar(Kind::Number, std::to_string(value));
    }
    // Kept as written: a number is read by the same rule in both formats.
    bool number_float(number_float_t, const string_t& text) override {
        return scalar(Kind::Number, text);
    }
    bool string(string_t& value) override { return scalar(Kind::String, std::move(value)); }
    bool binary(binary_t&) override { return scalar(Kind::Null, "null"); }

    bool start_object(std::size_t) override { return open(Kind::Object); }
    bool start_array(std::size_t) override { return open(Kind::Array); }
    bool key(string_t& name) override {
        Frame& frame = frames_.back();
        frame.member = nullptr;
        for (const Member& m : kMembers) {
            if (m.object != frame.role || m.name != name) continue;
            if (!frame.seen.insert(m.name).second)
                throw ToolError("not a Tiled map: " + std::string(Named(frame.role)) + " has \"" +
                                name + "\" twice");
            frame.member = &m;
        }
        return true;
    }
    bool end_object() override {
        close();
        return true;
    }
    bool end_array() override {
        close();
        return true;
    }

    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) override {
        // 406: a number past even a double's range, which the parser will not
        // round to infinity.
        if (error.id == 406)
            failure = "not a Tiled map: the number at " +
                      Place(position + 1 - std::min(position, token.size())) +
                      " is too large for any type";
        else
            failure = "not a Tiled map: the JSON is not well-formed at " + Place(position) + " (" +
                      Reason(error) + ")";
        return false;
    }

private:
    // "line L, column C" of the byte at `position`, counted from 1.
    std::string Place(std::size_t position) const {
        const std::string_view before = json_.substr(0, position > 0 ? position - 1 : 0);
        const std::size_t line =
            1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        const std::size_t lineStart = before.rfind('\n');
        const std::size_t column =
            before.size() - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

    // The parser's reason without the text it read, which can be the whole file.
    static std::string Reason(const nlohmann::detail::exception& error) {
        std::string reason = error.what();
        const std::size_t dash = reason.find(" - ");
        if (dash != std::string::npos) reason.erase(0, dash + 3);
        const std::size_t read = reason.find("; last read: ");
        if (read != std::string::npos) reason.resize(read);
        return reason.substr(0, 120);
    }

    // What the value about to start is, from where it stands; checks its kind.
    Role roleOfNext(Kind kind) {
        if (frames_.empty()) {
            if (kind != Kind::Object)
                throw ToolError(std::string("not a Tiled map: the JSON holds ") + Named(kind) +
                                ", not a map object");
            return Role::Map;
        }
        Frame& parent = frames_.back();
        if (parent.array) {
            if (parent.role == Role::LayerData) {
                if (kind != Kind::Number)
                    throw ToolError(std::string("the layer's data holds ") + Named(kind) +
                                    ", which is no tile number");
                return Role::Other;
            }
            const Role element = ElementRole(parent.role);
            if (element != Role::Other && kind != Kind::Object)
                throw ToolError(std::string("not a Tiled map: ") + Named(element) + " is " +
                                Named(kind) + ", not an object");
            return element;
        }
        const Member* member = parent.member;
        if (!member) return Role::Other;
        if (!(member->kinds & Of(kind))) {
            std::string wanted;
            for (const Kind k : {Kind::Number, Kind::String, Kind::Boolean, Kind::Array})
                if (member->kinds & Of(k))
                    wanted += std::string(wanted.empty() ? "" : " or ") + Named(k);
            throw ToolError("not a Tiled map: \"" + std::string(member->name) + "\" of " +
                            Named(parent.role) + " is " + Named(kind) + "; Tiled writes " + wanted +
                            " there");
        }
        return member->role;
    }

    bool open(Kind kind) {
        if (frames_.size() == kMaxNesting) throw ToolError(NestingRefusal());
        const Role role = roleOfNext(kind);
        if (!frames_.empty() && !frames_.back().array && frames_.back().member) {
            const Member& m = *frames_.back().member;
            if (m.object == Role::Layer && m.name == "data") {
                frames_.back().layer.dataElements = 1;
                frames_.back().dataArray = true;
            } else if (m.object == Role::Layer && m.name == "chunks") {
                frames_.back().layer.chunks = true;
            }
        }
        Frame& frame = frames_.emplace_back();
        frame.role = role;
        frame.array = kind == Kind::Array;
        return true;
    }

    bool scalar(Kind kind, std::string text) {
        roleOfNext(kind);
        if (frames_.empty()) return true;
        Frame& frame = frames_.back();
        if (frame.array) {
            if (frame.role == Role::LayerData) cell(text);
            return true;
        }
        if (!frame.member) return true;
        const std::string_view name = frame.member->name;
        TiledDocument& d = document;
        switch (frame.role) {
        case Role::Map:
            if (name == "type" && text != "map")
                throw ToolError("not a Tiled map: its \"type\" is " + Quoted(text) +
                                ", not \"map\"");
            if (name == "orientation") d.orientation = std::move(text);
            if (name == "width") d.width = std::move(text);
            if (name == "height") d.height = std::move(text);
            if (name == "infinite") d.infinite = text == "true";
            break;
        case Role::MapProperty:
        case Role::TileProperty:
            (name == "name" ? frame.name : frame.value) = std::move(text);
            break;
        case Role::Tileset:
            if (name == "firstgid") frame.tileset.firstGid = std::move(text);
            if (name == "name") frame.tileset.name = std::move(text);
            if (name == "source") frame.tileset.source = std::move(text);
            break;
        case Role::Tile:
            frame.id = std::move(text);
            break;
        case Role::Layer:
            if (name == "type") frame.type = std::move(text);
            if (name == "name") frame.layer.name = std::move(text);
            if (name == "width") frame.layer.width = std::move(text);
            if (name == "height") frame.layer.height = std::move(text);
            if (name == "encoding") frame.layer.encoding = std::move(text);
            if (name == "compression") frame.layer.compression = std::move(text);
            if (name == "data") {
                frame.layer.dataElements = 1;
                frame.layer.text = std::move(text);
            }
            break;
        default:
            break;
        }
        return true;
    }

    // A number of the layer's data; one past a level's cells is enough to
    // refuse the rest.
    void cell(const std::string& text) {
        Gids& cells = frames_[frames_.size() - 2].layer.cells;
        if (cells.size() > kLevelCells) return;
        const auto gid = ParseInteger<std::uint32_t>(text);
        if (!gid)
            throw ToolError("the layer's data holds " + Quoted(text) + ", which is no tile number");
        cells.push_back(*gid);
    }

    void close() {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        switch (frame.role) {
        case Role::Map:
            if (!frame.seen.contains("type"))
                throw ToolError("not a Tiled map: it has no \"type\"; a map's is \"map\"");
            break;
        case Role::MapProperty:
            if (frame.name == "first sprite number")
                document.setFirstSpriteNumber(frame.value.value_or(""));
            break;
        case Role::TileProperty:
            if (frame.name == "sprite number")
                frames_[frames_.size() - 2].sprites.push_back(frame.value.value_or(""));
            break;
        case Role::Tile: {
            TiledTileset& tileset = frames_[frames_.size() - 2].tileset;
            const auto id = ParseInteger<std::uint32_t>(frame.id.value_or(""));
            if (id)
                for (std::string& sprite : frame.sprites)
                    TiledDocument::setSpriteNumber(tileset, *id, std::move(sprite));
            break;
        }
        case Role::Tileset:
            document.addTileset(std::move(frame.tileset));
            break;
        case Role::Layer:
            closeLayer(std::move(frame));
            break;
        default:
            break;
        }
    }

    // A tile layer, or a group's tile layers, go to the map or to the group
    // that holds them; other layers are passed by.
    void closeLayer(Frame frame) {
        std::size_t count = 0;
        std::optional<TiledLayer> first;
        if (frame.type == "tilelayer") {
            count = 1;
            first = layerData(std::move(frame));
        } else if (frame.type == "group") {
            count = frame.tileLayers;
            first = std::move(frame.firstTileLayer);
        }
        if (count == 0) return;
        Frame& holder = frames_[frames_.size() - 2]; // above the array of layers
        if (holder.role == Role::Map) {
            document.addTileLayer(std::move(*first));
            for (std::size_t i = 1; i < count; ++i)
                document.addTileLayer();
        } else {
            if (holder.tileLayers == 0) holder.firstTileLayer = std::move(first);
            holder.tileLayers += count;
        }
    }

    // The layer's data as the document keeps it: cells one by one, or text.
    static TiledLayer layerData(Frame frame) {
        TiledLayer& layer = frame.layer;
        const bool plain = layer.encoding.empty() || layer.encoding == "csv";
        if (layer.dataElements == 0) return layer;
        if (frame.dataArray) {
            if (!plain)
                throw ToolError("the tile layer " + Quoted(layer.name) + " has the encoding " +
                                Quoted(layer.encoding) +
                                " and its data as an array, which Tiled writes without one");
            layer.encoding.clear();
        } else if (plain) {
            throw ToolError("the tile layer " + Quoted(layer.name) +
                            " has its data as a string, which Tiled writes only in base64");
        }
        return layer;
    }

    std::string_view json_;
    std::vector<Frame> frames_;
};

} // namespace

TiledDocument ReadJsonDocument(std::string_view json) {
    Collector collector(json);
    const bool read = Json::sax_parse(json.begin(), json.end(), &collector,
                                      Json::input_format_t::json, true, false);
    if (!read) throw ToolError(collector.failure);
    return std::move(collector.document);
}

} // namespace trovik::leveltool
