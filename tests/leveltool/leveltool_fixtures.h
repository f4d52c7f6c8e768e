#pragma once

// Shared fixtures of the level tool's tests: a program folder with a
// configuration and a font, the tool's messages gathered, level texts, and
// a small PNG reader for what the tool writes.

#include "leveltool/commands.h"
#include "tests/support/test_support.h"

#include <string>
#include <vector>

namespace trovik::test {

// A program folder: Trovik.ini (wall 65, sand 66, first sprite number
// `first`) and font.txt, `count` sprites of `height` x `width` from code
// `firstCode`, each drawn by `pixel(code, column, line)`.
struct ProgramFolder {
    ProgramFolder(int height, int width, int firstCode, int count,
                  const std::function<bool(int, int, int)>& pixel, const std::string& first = "41");
    TempFolder folder;
    std::string path() const { return folder.path(); }
};

// 32 x 32 sprites 1 to 70: sprite n has its top-left n pixels of row 1 on,
// and column 32 on, so each reads back as its number.
ProgramFolder SampleLikeFolder(const std::string& first = "41");
bool SampleLikePixel(int code, int column, int line);

class GatheredMessages : public leveltool::Messages {
public:
    std::vector<std::string> lines;
    void line(const std::string& text) override { lines.push_back(text); }
};

// What trovik-level's command line gave: its exit status, its standard
// output and its messages.
struct ToolResult {
    int status = -1;
    std::string out;
    std::vector<std::string> messages;
};
// Runs the command line with a default folder search that finds nothing.
ToolResult RunTool(const std::vector<std::string>& arguments);

// A program folder with the sample-like font (sprites 1 to 70, first sprite
// number 41) and level files in a folder of their own.
struct Workspace {
    ProgramFolder program = SampleLikeFolder();
    TempFolder files;
    std::string folder() const { return "--folder=" + program.path(); }
};

// A level file's text: twelve lines of the given file numbers, as Save Map
// writes them. `cells` holds 180 numbers, rows first.
std::string LevelText(const std::vector<int>& cells);
std::vector<int> Cells(int fill);

// A PNG the tool wrote: one bit per pixel, greyscale, filter "none" on
// every row. Its rows as '#' (white) and '.' (black).
struct Png {
    int width = 0;
    int height = 0;
    std::vector<std::string> rows;
};
Png ReadPng(const std::string& bytes);

} // namespace trovik::test
