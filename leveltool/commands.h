#pragma once

// The commands of trovik-level, on an editor already started on its
// program folder. Each returns the exit status and writes its messages to
// `messages`; a refusal raises ToolError.

#include "leveltool/headless_editor.h"

#include <string>
#include <vector>

namespace trovik::leveltool {

// Where the messages go: stderr in the program, a string in the tests.
class Messages {
public:
    virtual ~Messages() = default;
    virtual void line(const std::string& text) = 0;
};

// Reads every level as Load Map does and reports each fault on one line.
// Sprite numbers outside the font are warnings, or faults when `strict`.
// 0 when every level reads (and, when strict, holds only the font's
// sprites), 1 otherwise.
int CheckLevels(HeadlessEditor& editor, const std::vector<std::string>& levels, bool strict,
                Messages& messages);

// The map picture after Load Map of `level`, as a PNG at `output`.
int RenderLevel(HeadlessEditor& editor, const std::string& level, int scale,
                const std::string& output, Messages& messages);

// The sprite sheet as start-up drew it, as a PNG at `output`.
int RenderSheet(HeadlessEditor& editor, int scale, const std::string& output);

// `level` as a Tiled map at `output`, with its tileset image beside it.
int ExportLevel(HeadlessEditor& editor, const std::string& level, const std::string& output,
                Messages& messages);

// The Tiled map at `input` as a level file at `output`, written by Save Map.
int ImportLevel(HeadlessEditor& editor, const std::string& input, const std::string& output);

// The thumbnail of `input`, a level's path or file:// URI: the map picture
// after Load Map scaled down to at most `size` pixels a side, as an 8-bit
// grey PNG written at `output` itself.
int MakeThumbnail(HeadlessEditor& editor, const std::string& input, int size,
                  const std::string& output, Messages& messages);

// The tileset image's name for the map `output`: "NAME.tmx" gives
// "NAME-sprites.png", in the same folder.
std::string TilesetImageName(const std::string& output);

} // namespace trovik::leveltool
