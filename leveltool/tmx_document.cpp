// The document of a TMX map, through expat's events.

#include "leveltool/tiled_document.h"
#include "leveltool/tool_error.h"

#include <algorithm>
#include <cstring>
#include <expat.h>
#include <new>

namespace trovik::leveltool {

namespace {

// Collects the document from expat's events. Elements are known by their
// path from the root, so a property of a tile is never taken for one of the
// map. A refusal stops the parser; nothing is thrown through expat.
class Collector {
public:
    explicit Collector(XML_Parser parser) : parser_(parser) {}

    TiledDocument document;
    std::string refusal; // set when the parse was stopped on purpose

    // No exception may cross expat's own frames: each becomes a refusal.
    template <class Step> static void Guarded(void* self, Step step) {
        auto* collector = static_cast<Collector*>(self);
        try {
            step(*collector);
        } catch (const ToolError& error) {
            collector->refuse(error.what());
        } catch (const std::bad_alloc&) {
            collector->refuse("out of memory");
        }
    }
    static void XMLCALL Start(void* self, const XML_Char* name, const XML_Char** attributes) {
        Guarded(self, [&](Collector& c) { c.start(name, attributes); });
    }
    static void XMLCALL End(void* self, const XML_Char*) {
        Guarded(self, [](Collector& c) { c.end(); });
    }
    static void XMLCALL Characters(void* self, const XML_Char* text, int length) {
        Guarded(self, [&](Collector& c) { c.characters(text, length); });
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
    // True inside the tile layer kept, `below` elements under it.
    bool inLayer(std::size_t below) const { return layer_ && path_.size() == layerDepth_ + below; }

    void refuse(std::string why) {
        if (refusal.empty()) refusal = std::move(why);
        XML_StopParser(parser_, XML_FALSE);
    }

    void start(const XML_Char* name, const XML_Char** attributes) {
        if (!refusal.empty()) return;
        if (path_.size() == kMaxNesting) return refuse(NestingRefusal());
        path_.emplace_back(name);
        TiledDocument& d = document;
        if (path_.size() == 1) {
            if (path_[0] != "map")
                return refuse("not a Tiled map: its root element is <" + path_[0] + ">, not <map>");
            d.orientation = Attribute(attributes, "orientation");
            d.width = Attribute(attributes, "width");
            d.height = Attribute(attributes, "height");
            d.infinite = Attribute(attributes, "infinite") == "1";
        } else if (path_.size() == 3 && endsWith({"map", "properties", "property"})) {
            if (Attribute(attributes, "name") == "first sprite number")
                d.setFirstSpriteNumber(Attribute(attributes, "value"));
        } else if (path_.size() == 2 && endsWith({"map", "tileset"})) {
            std::optional<std::string> source;
            if (HasAttribute(attributes, "source")) source = Attribute(attributes, "source");
            tileset_ = &d.addTileset({Attribute(attributes, "firstgid"),
                                      Attribute(attributes, "name"),
                                      std::move(source),
                                      {}});
            tileId_.reset();
        } else if (path_.size() == 3 && endsWith({"map", "tileset", "tile"})) {
            tileId_ = ParseInteger<std::uint32_t>(Attribute(attributes, "id"));
        } else if (path_.size() == 5 && endsWith({"tileset", "tile", "properties", "property"})) {
            if (tileId_ && Attribute(attributes, "name") == "sprite number")
                TiledDocument::setSpriteNumber(*tileset_, *tileId_, Attribute(attributes, "value"));
        } else if (endsWith({"map", "layer"}) || endsWith({"group", "layer"})) {
            TiledLayer layer;
            layer.name = Attribute(attributes, "name");
            layer.width = Attribute(attributes, "width");
            layer.height = Attribute(attributes, "height");
            layer_ = d.addTileLayer(std::move(layer));
            layerDepth_ = path_.size();
        } else if (inLayer(1) && path_.back() == "data") {
            ++layer_->dataElements;
            layer_->encoding = Attribute(attributes, "encoding");
            layer_->compression = Attribute(attributes, "compression");
        } else if (inLayer(2) && endsWith({"data", "tile"})) {
            Gids& cells = layer_->cells;
            if (cells.size() <= kLevelCells) {
                const std::string gid = Attribute(attributes, "gid");
                const auto value = gid.empty() ? std::optional<std::uint32_t>(0)
                                               : ParseInteger<std::uint32_t>(gid);
                if (!value)
                    return refuse("a <tile> of the layer data has the gid " + Quoted(gid) +
                                  ", which is no tile number");
                cells.push_back(*value);
            }
        } else if (inLayer(2) && endsWith({"data", "chunk"})) {
            layer_->chunks = true;
        }
    }

    void end() {
        // After a refusal expat may still report the end of the element
        // refused, which was never entered.
        if (!refusal.empty()) return;
        if (inLayer(0)) layer_ = nullptr;
        path_.pop_back();
    }

    void characters(const XML_Char* text, int length) {
        if (refusal.empty() && inLayer(1) && path_.back() == "data")
            layer_->text.append(text, static_cast<std::size_t>(length));
    }

    XML_Parser parser_;
    std::vector<std::string> path_;
    TiledTileset* tileset_ = nullptr;
    std::optional<std::uint32_t> tileId_;
    TiledLayer* layer_ = nullptr; // the tile layer being read, when it is the one kept
    std::size_t layerDepth_ = 0;
};

} // namespace

TiledDocument ReadTmxDocument(std::string_view tmx) {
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

} // namespace trovik::leveltool
