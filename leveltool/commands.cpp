#include "leveltool/commands.h"

#include "core/failure/failure.h"
#include "files/paths.h"
#include "files/save_file.h"
#include "leveltool/png.h"
#include "leveltool/tiled_map_reader.h"
#include "leveltool/tiled_map_writer.h"
#include "leveltool/tool_error.h"
#include "map/drawing.h"
#include "sprites/sheet.h"

#include <optional>
#include <system_error>

namespace trovik::leveltool {

namespace {

std::string ShownMessage(const Failure& failure) {
    return ToUtf8(MessageBoxText(failure.message()));
}

// Every output replaces its file whole or leaves it as it was.
class Output {
public:
    explicit Output(const std::string& path) : path_(path) {
        guarded([&] { file_.open(path); });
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
        } catch (const std::system_error& error) {
            throw ToolError("cannot write " + path_ + ": " +
                            ShownMessage(FileFailure(error.code().value(), FromUtf8(path_))));
        }
    }
    std::string path_;
    files::SaveFile file_;
};

void WriteWhole(const std::string& path, std::string_view bytes) {
    Output output(path);
    output.write(bytes);
    output.commit();
}

// The level at `path`, as Load Map reads it; nothing, with the fault
// reported, when it does not load.
std::optional<LevelMap> Load(const LoadedFolder& folder, const std::string& path,
                             Messages& messages) {
    LevelMap map;
    try {
        ReadLevelFile(PathFromNative(path), folder.firstSpriteNumber(), map);
    } catch (const LevelReadFailure& failure) {
        messages.line(DescribeLoadFailure(path, failure));
        return std::nullopt;
    }
    return map;
}

std::string FontRange(const LoadedFolder& folder) {
    const std::int32_t first = folder.firstFontSprite();
    const std::int32_t last = folder.lastFontSprite();
    if (last < first) return "the font holds no sprite";
    return "the font holds the sprites " + std::to_string(first) + " to " + std::to_string(last);
}

} // namespace

std::string DescribeLoadFailure(const std::string& file, const LevelReadFailure& failure) {
    const LevelReadPlace& place = failure.place();
    const std::string message = ShownMessage(failure);
    if (place.row == 0) return file + ": cannot read the file: " + message;
    const std::string line = std::to_string(place.row);
    if (place.column == 0) return file + ":" + line + ": cannot read the line: " + message;
    const std::string field = std::to_string(place.column);
    std::string what;
    if (place.lineEnded && place.column == 1)
        what = "the line holds no \" : \"; a level line is 15 fields, each followed by \" : \"";
    else if (place.lineEnded)
        what = "the line ends after " + std::to_string(place.column - 1) +
               " fields; a level line is 15 fields, each followed by \" : \"";
    else if (place.field.empty())
        what = "the field is empty";
    else
        what = "the field holds no number the editor reads";
    return file + ":" + line + ":" + field + ": " + what + ": \"" + ToUtf8(place.field) +
           "\": " + message;
}

int CheckLevels(const LoadedFolder& folder, const std::vector<std::string>& levels, bool strict,
                Messages& messages) {
    const std::int32_t firstFont = folder.firstFontSprite();
    const std::int32_t lastFont = folder.lastFontSprite();
    const std::int32_t firstSprite = folder.firstSpriteNumber();
    int status = 0;
    for (const std::string& level : levels) {
        const std::optional<LevelMap> map = Load(folder, level, messages);
        if (!map) {
            status = 1;
            continue;
        }
        for (int row = 1; row <= LevelMap::kRows; ++row) {
            for (int column = 1; column <= LevelMap::kColumns; ++column) {
                const std::int32_t sprite = map->at(row, column);
                if (sprite >= firstFont && sprite <= lastFont) continue;
                if (strict) status = 1;
                messages.line(level + ":" + std::to_string(row) + ":" + std::to_string(column) +
                              ": " + (strict ? "" : "warning: ") + "file number " +
                              std::to_string(FileNumber(sprite, firstSprite)) + " is sprite " +
                              std::to_string(sprite) + ", which is not in the font (" +
                              FontRange(folder) + "); the editor draws it as a black cell");
            }
        }
    }
    return status;
}

// The map picture as the editor shows it after Load Map: black where no cell
// reaches, as start-up left it, and every cell drawn.
int RenderLevel(const LoadedFolder& folder, const std::string& level, int scale,
                const std::string& output, Messages& messages) {
    const std::optional<LevelMap> map = Load(folder, level, messages);
    if (!map) return 1;
    Picture picture(kMapWidth, kMapHeight);
    picture.fillRect(picture.bounds(), kBlack);
    DrawLevel(picture, folder.state(), *map);
    WriteWhole(output, EncodePng(picture, scale));
    return 0;
}

int RenderSheet(const LoadedFolder& folder, int scale, const std::string& output) {
    Picture sheet(kSheetWidth, kSheetHeight);
    sheet.fillRect(sheet.bounds(), kBlack);
    DrawSpriteSheet(sheet, folder.state());
    WriteWhole(output, EncodePng(sheet, scale));
    return 0;
}

std::string TilesetImageName(const std::string& output) {
    std::string name(files::SplitPath(std::string_view(output)).second);
    for (const std::string_view extension : {".tmx", ".tmj", ".json"}) {
        if (name.size() > extension.size() && name.ends_with(extension)) {
            name.resize(name.size() - extension.size());
            break;
        }
    }
    return name + "-sprites.png";
}

int ExportLevel(const LoadedFolder& folder, const std::string& level, const std::string& output,
                Messages& messages, MapFormat format) {
    const std::optional<LevelMap> map = Load(folder, level, messages);
    if (!map) return 1;
    const std::string imageName = TilesetImageName(output);
    const std::string imagePath =
        std::string(files::SplitPath(std::string_view(output)).first) + imageName;
    const TiledMap tiled = ExportTiledMap(folder, *map, imageName, format);

    // Both are complete before either replaces its file; the map, which
    // names the image, goes last.
    Output image(imagePath);
    image.write(EncodePng(tiled.tileset, 1));
    Output tmx(output);
    tmx.write(tiled.text);
    image.commit();
    tmx.commit();
    return 0;
}

int ImportLevel(const LoadedFolder& folder, const std::string& input, const std::string& output) {
    const std::string tmx = ReadMapFile(input);
    ImportedLevel level;
    try {
        level = ReadTiledMap(tmx);
    } catch (const ToolError& error) {
        throw ToolError(input + ": " + error.what());
    }
    const std::int32_t first = folder.firstSpriteNumber();
    if (level.firstSpriteNumber != first)
        throw ToolError(input + ": the map was exported with the first sprite number " +
                        std::to_string(level.firstSpriteNumber) +
                        ", the program folder's Trovik.ini gives " + std::to_string(first) +
                        "; import with --folder set to a program folder of the same configuration");
    try {
        WriteLevelFile(PathFromNative(output), level.sprites, first);
    } catch (const Failure& failure) {
        throw ToolError("cannot write " + output + ": " + ShownMessage(failure));
    }
    return 0;
}

} // namespace trovik::leveltool
