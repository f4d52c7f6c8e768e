#include "leveltool/commands.h"

#include "core/failure.h"
#include "core/save_file.h"
#include "leveltool/png.h"
#include "leveltool/thumbnail.h"
#include "leveltool/tiled_map_reader.h"
#include "leveltool/tiled_map_writer.h"
#include "leveltool/tool_error.h"

namespace trovik::leveltool {

namespace {

// Every output replaces its file whole or leaves it as it was.
class Output {
public:
    explicit Output(const std::string& path) : path_(path) {
        guarded([&] { file_.open(path, FromUtf8(path)); });
    }
    void write(std::string_view bytes) {
        guarded([&] { file_.write(bytes); });
    }
    void commit() {
        guarded([&] { file_.commit(); });
    }

private:
    template <class Step> void guarded(Step step) {
        try {
            step();
        } catch (const Failure& failure) {
            throw ToolError("cannot write " + path_ + ": " +
                            ToUtf8(MessageBoxText(failure.message())));
        }
    }
    std::string path_;
    SaveFile file_;
};

void WriteWhole(const std::string& path, std::string_view bytes) {
    Output output(path);
    output.write(bytes);
    output.commit();
}

// Load Map of `level`; false, with the fault reported, when it does not load.
bool Load(HeadlessEditor& editor, const std::string& level, Messages& messages) {
    if (const auto failure = editor.loadMap(level)) {
        messages.line(DescribeLoadFailure(level, *failure));
        return false;
    }
    return true;
}

std::string FontRange(const HeadlessEditor& editor) {
    const std::int32_t first = editor.firstFontSprite();
    const std::int32_t last = editor.lastFontSprite();
    if (last < first) return "the font holds no sprite";
    return "the font holds the sprites " + std::to_string(first) + " to " + std::to_string(last);
}

} // namespace

int CheckLevels(HeadlessEditor& editor, const std::vector<std::string>& levels, bool strict,
                Messages& messages) {
    const std::int32_t firstFont = editor.firstFontSprite();
    const std::int32_t lastFont = editor.lastFontSprite();
    const std::int32_t firstSprite = editor.firstSpriteNumber();
    int status = 0;
    for (const std::string& level : levels) {
        if (const auto failure = editor.readLevel(level)) {
            messages.line(DescribeLoadFailure(level, *failure));
            status = 1;
            continue;
        }
        const LevelMap& map = editor.state().Level_Map;
        for (int row = 1; row <= LevelMap::kRows; ++row) {
            for (int column = 1; column <= LevelMap::kColumns; ++column) {
                const std::int32_t sprite = map.at(row, column);
                if (sprite >= firstFont && sprite <= lastFont) continue;
                if (strict) status = 1;
                messages.line(level + ":" + std::to_string(row) + ":" + std::to_string(column) +
                              ": " + (strict ? "" : "warning: ") + "file number " +
                              std::to_string(FileNumber(sprite, firstSprite)) + " is sprite " +
                              std::to_string(sprite) + ", which is not in the font (" +
                              FontRange(editor) + "); the editor draws it as a black cell");
            }
        }
    }
    return status;
}

int RenderLevel(HeadlessEditor& editor, const std::string& level, int scale,
                const std::string& output, Messages& messages) {
    if (!Load(editor, level, messages)) return 1;
    WriteWhole(output, EncodePng(editor.form().Img_Out, scale));
    return 0;
}

int RenderSheet(HeadlessEditor& editor, int scale, const std::string& output) {
    WriteWhole(output, EncodePng(editor.form().Img_Input, scale));
    return 0;
}

int MakeThumbnail(HeadlessEditor& editor, const std::string& input, int size,
                  const std::string& output, Messages& messages) {
    if (!Load(editor, LocalPath(input), messages)) return 1;
    const GreyImage thumbnail = ScaleToGrey(editor.form().Img_Out, size);
    WriteDirectly(output, EncodeGreyPng(thumbnail.width, thumbnail.height, thumbnail.pixels));
    return 0;
}

std::string TilesetImageName(const std::string& output) {
    const auto slash = output.find_last_of('/');
    std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    if (name.size() > 4 && name.ends_with(".tmx")) name.resize(name.size() - 4);
    return name + "-sprites.png";
}

int ExportLevel(HeadlessEditor& editor, const std::string& level, const std::string& output,
                Messages& messages) {
    if (!Load(editor, level, messages)) return 1;
    const std::string imageName = TilesetImageName(output);
    const auto slash = output.find_last_of('/');
    const std::string imagePath =
        slash == std::string::npos ? imageName : output.substr(0, slash + 1) + imageName;
    const TiledMap map = ExportTiledMap(editor, imageName);

    // Both are complete before either replaces its file; the map, which
    // names the image, goes last.
    Output image(imagePath);
    image.write(EncodePng(map.tileset, 1));
    Output tmx(output);
    tmx.write(map.tmx);
    image.commit();
    tmx.commit();
    return 0;
}

int ImportLevel(HeadlessEditor& editor, const std::string& input, const std::string& output) {
    const std::string tmx = ReadMapFile(input);
    ImportedLevel level;
    try {
        level = ReadTiledMap(tmx);
    } catch (const ToolError& error) {
        throw ToolError(input + ": " + error.what());
    }
    const std::int32_t first = editor.firstSpriteNumber();
    if (level.firstSpriteNumber && *level.firstSpriteNumber != first)
        throw ToolError(input + ": the map was exported with the first sprite number " +
                        std::to_string(*level.firstSpriteNumber) +
                        ", the program folder's Trovik.ini gives " + std::to_string(first) +
                        "; import with --folder set to a program folder of the same configuration");
    editor.state().Level_Map = level.sprites;
    try {
        editor.saveMap(output);
    } catch (const Failure& failure) {
        throw ToolError("cannot write " + output + ": " +
                        ToUtf8(MessageBoxText(failure.message())));
    }
    return 0;
}

} // namespace trovik::leveltool
