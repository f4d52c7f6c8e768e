/*
 * Carries out trovik-level's commands on a program folder that is already loaded. Every command
 * that takes a level goes through Load, which reads a file or the standard input with the folder's
 * first sprite number; on failure it writes one DescribeLoadFailure line to `messages` and the
 * command returns 1 before writing anything. The check command compares each cell against the
 * font's sprite range. Render and thumbnail draw the map picture, while export writes a Tiled map
 * with a tileset image placed beside where the map lands. Import reads a Tiled map and refuses,
 * through ToolError, any map whose first sprite number differs from the folder's.
 */
#include "leveltool/commands.h"

#include "core/failure/failure.h"
#include "core/text/text.h"
#include "files/paths.h"
#include "files/save_target.h"
#include "leveltool/png.h"
#include "leveltool/thumbnail.h"
#include "leveltool/tiled_map_reader.h"
#include "leveltool/tiled_map_writer.h"
#include "leveltool/tool_error.h"
#include "leveltool/tool_files.h"
#include "map/drawing.h"
#include "sprites/sheet.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace trovik::leveltool {

namespace {

// Passes the failure's message through MessageBoxText and converts it to UTF-8, so it can be
// joined with the tool's std::string text.
std::string ShownMessage(const Failure& failure) {
    return ToUtf8(MessageBoxText(failure.message()));
}

// The level on the standard input, read whole first: a pipe cannot be opened
// again, nor its size known before it ends.
void ReadStandardLevel(std::int32_t firstSpriteNumber, LevelMap& map) {
    TextFile file;
    try {
        // The read is capped at TextFile::kMaxFileSize. A system_error is turned into a
        // LevelReadFailure with a default place, so Load reports it like a file that could not be
        // opened.
        file.openBytes(ReadStandardInput(TextFile::kMaxFileSize));
    } catch (const std::system_error& error) {
        throw LevelReadFailure(
            FileFailure(error.code().value(), FromUtf8(std::string(kStandardInputName))), {});
    }
    ReadLevel(file, firstSpriteNumber, map);
}

// The level at `path` ("-": the standard input), as Load Map reads it;
// nothing, with the fault reported, when it does not load.
std::optional<LevelMap> Load(const LoadedFolder& folder, const std::string& path,
                             Messages& messages) {
    LevelMap map;
    try {
        // Both branches read with the folder's first sprite number. Any other path is converted
        // from its native form first.
        if (path == kStandardStream)
            ReadStandardLevel(folder.firstSpriteNumber(), map);
        else
            ReadLevelFile(PathFromNative(path), folder.firstSpriteNumber(), map);
    } catch (const LevelReadFailure& failure) {
        // Only LevelReadFailure is caught here; any other exception passes on to the command's
        // caller.
        messages.line(DescribeLoadFailure(ShownInputName(path), failure));
        return std::nullopt;
    }
    return map;
}

std::string FontRange(const LoadedFolder& folder) {
    const std::int32_t first = folder.firstFontSprite();
    const std::int32_t last = folder.lastFontSprite();
    // An empty font gets its own wording, so the range is never printed backwards.
    if (last < first) return "the font holds no sprite";
    return "the font holds the sprites " + std::to_string(first) + " to " + std::to_string(last);
}

} // namespace

// Picks the most precise place the failure holds: row 0 means the whole file, column 0 a whole
// line, and anything else a field. For example, row 3 and column 5 with lineEnded set give
// "FILE:3:5: the line ends after 4 fields; ...".
std::string DescribeLoadFailure(const std::string& file, const LevelReadFailure& failure) {
    const LevelReadPlace& place = failure.place();
    const std::string message = ShownMessage(failure);
    if (place.row == 0) return file + ": cannot read the file: " + message;
    const std::string line = std::to_string(place.row);
    if (place.column == 0) return file + ":" + line + ": cannot read the line: " + message;
    const std::string field = std::to_string(place.column);
    std::string what;
    // Column 1 with the line ended means not even the first field found its separator.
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

namespace {

// 0 when the level loads (and, when strict, holds only the font's sprites).
int CheckLevel(const LoadedFolder& folder, const std::string& level, bool strict,
               Messages& messages) {
    const std::optional<LevelMap> map = Load(folder, level, messages);
    if (!map) return 1;
    const std::int32_t firstFont = folder.firstFontSprite();
    const std::int32_t lastFont = folder.lastFontSprite();
    const std::int32_t firstSprite = folder.firstSpriteNumber();
    const std::string shown = ShownInputName(level);
    int status = 0;
    // Rows and columns are 1-based, as map->at takes them and as the messages print them. Every
    // cell outside the font is reported, not just the first one.
    for (int row = 1; row <= LevelMap::kRows; ++row) {
        for (int column = 1; column <= LevelMap::kColumns; ++column) {
            const std::int32_t sprite = map->at(row, column);
            // With an empty font (last < first), no sprite passes this test, so every cell is
            // reported.
            if (sprite >= firstFont && sprite <= lastFont) continue;
            // Outside strict mode the cell is still reported, but as a warning that leaves the
            // status at 0.
            if (strict) status = 1;
            messages.line(shown + ":" + std::to_string(row) + ":" + std::to_string(column) + ": " +
                          (strict ? "" : "warning: ") + "file number " +
                          std::to_string(FileNumber(sprite, firstSprite)) + " is sprite " +
                          std::to_string(sprite) + ", which is not in the font (" +
                          FontRange(folder) + "); the editor draws it as a black cell");
        }
    }
    return status;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    // "-" never counts as a folder. A failed stat also counts as no folder, so a missing path goes
    // on to CheckLevel, where its load failure is reported.
    return path != kStandardStream && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int CheckLevels(const LoadedFolder& folder, const std::vector<std::string>& levels, bool strict,
                Messages& messages) {
    int status = 0;
    for (const std::string& level : levels) {
        if (!IsFolder(level)) {
            // The status is ORed, so one bad level keeps it at 1 while the remaining levels are
            // still checked.
            status |= CheckLevel(folder, level, strict, messages);
            continue;
        }
        std::vector<FolderFault> faults;
        const std::vector<std::string> below = LevelsBelow(level, faults);
        // Each unreadable folder below makes the check fail, but the level files that were found
        // are still checked.
        for (const FolderFault& fault : faults) {
            messages.line(fault.folder + ": cannot read the folder: " +
                          ShownMessage(FileFailure(fault.error, FromUtf8(fault.folder))));
            status = 1;
        }
        // An empty folder counts as a fault of its own only when no folder fault already accounts
        // for it.
        if (below.empty() && faults.empty()) {
            messages.line(level + ": the folder holds no level file (*.lvl)");
            status = 1;
        }
        for (const std::string& file : below)
            status |= CheckLevel(folder, file, strict, messages);
    }
    return status;
}

namespace {

// The map picture as the editor shows it after Load Map: black where no cell
// reaches, as start-up left it, and every cell drawn.
Picture MapPicture(const LoadedFolder& folder, const LevelMap& map) {
    Picture picture(kMapWidth, kMapHeight);
    // The black fill has to come before DrawLevel, or it would cover the cells.
    picture.fillRect(picture.bounds(), kBlack);
    DrawLevel(picture, folder.state(), map);
    return picture;
}

} // namespace

int RenderLevel(const LoadedFolder& folder, const std::string& level, int scale,
                const std::string& output, std::string& standardOutput, Messages& messages) {
    const std::optional<LevelMap> map = Load(folder, level, messages);
    if (!map) return 1;
    // The PNG is scaled by `scale` and goes to the file or to `standardOutput`, as WriteOutput
    // chooses.
    WriteOutput(output, EncodePng(MapPicture(folder, *map), scale), standardOutput);
    return 0;
}

int RenderSheet(const LoadedFolder& folder, int scale, const std::string& output,
                std::string& standardOutput) {
    Picture sheet(kSheetWidth, kSheetHeight);
    sheet.fillRect(sheet.bounds(), kBlack);
    DrawSpriteSheet(sheet, folder.state());
    WriteOutput(output, EncodePng(sheet, scale), standardOutput);
    return 0;
}

int MakeThumbnail(const LoadedFolder& folder, const std::string& input, int size,
                  const std::string& output, Messages& messages) {
    // LocalPath reduces `input` to a path before loading. The result is written with
    // WriteDirectly, and no standard output string is taken.
    const std::optional<LevelMap> map = Load(folder, LocalPath(input), messages);
    if (!map) return 1;
    const GreyImage thumbnail = ScaleToGrey(MapPicture(folder, *map), size);
    WriteDirectly(output, EncodeGreyPng(thumbnail.width, thumbnail.height, thumbnail.pixels));
    return 0;
}

namespace {

// Compares `ending` with the tail of `name`, lowering only ASCII A–Z in `name` by adding 32, so
// `ending` must be given in lower case: "MAP.TMJ" matches ".tmj".
bool EndsWithCaseless(std::string_view name, std::string_view ending) {
    return name.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), name.end() - ending.size(),
                      [](char e, char n) { return e == (n >= 'A' && n <= 'Z' ? n + 32 : n); });
}

char HexDigit(unsigned value) {
    // Takes only the low four bits, so for 0xE9 the calls with byte >> 4 and with byte give 'E'
    // and '9'.
    return "0123456789ABCDEF"[value & 15];
}

// Whether XML and JSON take `c` in a name: no control character, no
// noncharacter U+FFFE or U+FFFF.
bool IsNameCharacter(char32_t c) {
    // Rejects C0 controls and DEL; bytes from 0x80 upward that decode as characters pass.
    return c >= 0x20 && c != 0x7F && c != 0xFFFE && c != 0xFFFF;
}

} // namespace

std::string TextName(std::string_view name) {
    std::string text;
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = 0;
        // A length of 0 marks a byte that starts no character. A valid character is copied whole,
        // while a rejected one is escaped byte by byte.
        const std::size_t length = DecodeUtf8(name, at, c);
        if (length != 0 && IsNameCharacter(c)) {
            text.append(name, at, length);
            at += length;
            continue;
        }
        // A byte that starts no UTF-8 character, or the one byte of a control character.
        const auto byte = static_cast<unsigned char>(name[at]);
        text += '%';
        text += HexDigit(byte >> 4);
        text += HexDigit(byte);
        ++at;
    }
    return text;
}

MapFormat MapFormatOf(const std::string& output) {
    // Any other ending, or none at all, gives TMX.
    if (EndsWithCaseless(output, ".tmj") || EndsWithCaseless(output, ".json"))
        return MapFormat::Json;
    return MapFormat::Tmx;
}

std::string TilesetImageName(const std::string& output) {
    // Keeps only the last path component, so the folder part never ends up in the name.
    std::string name(files::SplitPath(std::string_view(output)).second);
    for (const std::string_view ending : {".tmx", ".tmj", ".json"}) {
        // The strict > keeps a name that is only an ending: ".tmx" gives ".tmx-sprites.png". At
        // most one ending is removed, so "a.TMX" gives "a-sprites.png".
        if (name.size() > ending.size() && EndsWithCaseless(name, ending)) {
            name.resize(name.size() - ending.size());
            break;
        }
    }
    return TextName(name + "-sprites.png");
}

std::string TilesetImagePath(const std::string& output) {
    // Beside the file the map lands in, links followed as the save follows
    // them; where the save will fail, the name as given, for its message.
    files::SaveLanding landing;
    // A result of 0 means FindSaveLanding found where the save lands. The name then comes from
    // that landing, so a link whose name differs from its target's gives the target's name.
    const std::string map = files::FindSaveLanding(output, landing) == 0 ? landing.path : output;
    return std::string(files::SplitPath(std::string_view(map)).first) + TilesetImageName(map);
}

int ExportLevel(const LoadedFolder& folder, const std::string& level, const std::string& output,
                Messages& messages) {
    const std::optional<LevelMap> map = Load(folder, level, messages);
    if (!map) return 1;
    const std::string imagePath = TilesetImagePath(output);
    // Only the file name goes into the map, so the map refers to its image relative to itself.
    const std::string imageName(files::SplitPath(std::string_view(imagePath)).second);
    const TiledMap tiled = ExportTiledMap(folder, *map, imageName, MapFormatOf(output));
    // The tileset is encoded at scale 1, its own size.
    WriteMapAndPicture(output, tiled.text, imagePath, EncodePng(tiled.tileset, 1));
    return 0;
}

namespace {

std::string ReadMapInput(const std::string& input) {
    // Files go through ReadMapFile; only the standard input is read here, under kMaxMapFileSize.
    if (input != kStandardStream) return ReadMapFile(input);
    try {
        return ReadStandardInput(kMaxMapFileSize);
    } catch (const std::system_error& error) {
        const int code = error.code().value();
        // kMaxMapFileSize >> 20 gives the limit in whole MiB, rounded down.
        if (code == EFBIG)
            throw ToolError("cannot read the standard input: larger than " +
                            std::to_string(kMaxMapFileSize >> 20) +
                            " MiB, far more than a level's map");
        throw ToolError(std::string("cannot read the standard input: ") + std::strerror(code));
    }
}

// The level file's bytes, as WriteLevelFile writes them.
std::string LevelBytes(const LevelMap& map, std::int32_t firstSpriteNumber) {
    std::string bytes;
    // Writes kRows lines, each ending in CR LF, for rows 1 to kRows.
    for (std::int32_t row = 1; row <= LevelMap::kRows; ++row)
        bytes += ToUtf8(LevelLine(map, row, firstSpriteNumber)) + "\r\n";
    return bytes;
}

} // namespace

int ImportLevel(const LoadedFolder& folder, const std::string& input, const std::string& output,
                std::string& standardOutput) {
    const std::string tmx = ReadMapInput(input);
    ImportedLevel level;
    try {
        // A reader error gets the input's shown name put in front of it.
        level = ReadTiledMap(tmx);
    } catch (const ToolError& error) {
        throw ToolError(ShownInputName(input) + ": " + error.what());
    }
    const std::int32_t first = folder.firstSpriteNumber();
    // The sprite numbers in the map depend on the first sprite number it was exported with, so a
    // mismatch is refused instead of being written under another numbering.
    if (level.firstSpriteNumber != first)
        throw ToolError(ShownInputName(input) +
                        ": the map was exported with the first sprite number " +
                        std::to_string(level.firstSpriteNumber) +
                        ", the program folder's Trovik.ini gives " + std::to_string(first) +
                        "; import with --folder set to a program folder of the same configuration");
    // Streams take the bytes built by LevelBytes through WriteOutput. Files go through
    // WriteLevelFile, whose Failure becomes a ToolError naming `output`.
    if (IsStandardOutput(output) || IsStream(output)) {
        WriteOutput(output, LevelBytes(level.sprites, first), standardOutput);
        return 0;
    }
    try {
        WriteLevelFile(PathFromNative(output), level.sprites, first);
    } catch (const Failure& failure) {
        throw ToolError("cannot write " + output + ": " + ShownMessage(failure));
    }
    return 0;
}

} // namespace trovik::leveltool
