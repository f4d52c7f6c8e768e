#pragma once

// The commands of trovik-level, on a program folder already read. Each
// returns the exit status and writes its messages to `messages`; a refusal
// raises ToolError.

#include "levelfile/level_file.h"
#include "leveltool/program_folder.h"
#include "leveltool/tiled_map_writer.h"

#include <string>
#include <vector>

namespace trovik::leveltool {

// Where the messages go: stderr in the program, a string in the tests.
class Messages {
public:
    virtual ~Messages() = default;
    virtual void line(const std::string& text) = 0;
};

// "FILE:LINE:FIELD: ..." for a level that did not load: what is wrong in
// English, the field's text, and the editor's message. Without a line for a
// file that could not be opened or read.
std::string DescribeLoadFailure(const std::string& file, const LevelReadFailure& failure);

// Reads every level as Load Map does and reports each fault on one line.
// Sprite numbers outside the font are warnings, or faults when `strict`.
// A folder stands for every level file below it (LevelsBelow); "-" for the
// standard input. 0 when every level reads (and, when strict, holds only the
// font's sprites), 1 otherwise.
int CheckLevels(const LoadedFolder& folder, const std::vector<std::string>& levels, bool strict,
                Messages& messages);

// Inputs and outputs below are files, or "-" for the standard input and
// output (tool_files.h); what goes to the standard output is appended to
// `standardOutput`.

// The map picture after Load Map of `level`, as a PNG at `output`.
int RenderLevel(const LoadedFolder& folder, const std::string& level, int scale,
                const std::string& output, std::string& standardOutput, Messages& messages);

// The sprite sheet as the editor's start-up draws it, as a PNG at `output`.
int RenderSheet(const LoadedFolder& folder, int scale, const std::string& output,
                std::string& standardOutput);

// `level` as a Tiled map at `output`, in the format its name gives
// (MapFormatOf), with its tileset image at TilesetImagePath(output). Both
// files change, or neither does.
int ExportLevel(const LoadedFolder& folder, const std::string& level, const std::string& output,
                Messages& messages);

// The Tiled map at `input` as a level file at `output`, written as Save Map
// writes it.
int ImportLevel(const LoadedFolder& folder, const std::string& input, const std::string& output,
                std::string& standardOutput);

// The thumbnail of `input`, a level's path or file:// URI: the map picture
// after Load Map scaled down to at most `size` pixels a side, as an 8-bit
// grey PNG written at `output` itself.
int MakeThumbnail(const LoadedFolder& folder, const std::string& input, int size,
                  const std::string& output, Messages& messages);

// The one place where export's format comes from the map's name: Tiled's
// JSON format for ".tmj" and ".json" (any case), TMX otherwise.
MapFormat MapFormatOf(const std::string& output);

// The tileset image's name for the map `output`: "NAME.tmx" (or .tmj, .json)
// gives "NAME-sprites.png", as TextName makes it.
std::string TilesetImageName(const std::string& output);
// Where export writes it: beside the file the map lands in, a link at `output`
// followed, so that the map's relative name for it holds.
std::string TilesetImagePath(const std::string& output);

// A file name as text that XML and JSON files can hold: a byte that is not
// part of a UTF-8 character, and a control character, become "%" and the
// byte's two hexadecimal digits ("map\xE9" gives "map%E9").
std::string TextName(std::string_view name);

} // namespace trovik::leveltool
