#pragma once

// Thumbnails of level files for file managers: the freedesktop thumbnailer
// runs `trovik-level thumbnail --size N INPUT OUTPUT`.

#include "core/picture/picture.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trovik::leveltool {

// The local path that `input` names: a path as it is, or the path of a
// file URI (file:///PATH, file://localhost/PATH or file:/PATH) with its
// %XX escapes decoded to the bytes they stand for. Raises ToolError for
// another scheme, a remote host, a query or fragment, a bad escape or an
// escaped NUL.
std::string LocalPath(const std::string& input);

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // rows from the top, 0 black, 255 white
};

// `picture` scaled down so that its longest side is at most `size` pixels,
// never up, keeping its aspect ratio: each pixel is the mean of the part of
// the picture it covers, white 255 and black 0, rounded to the nearest.
// size >= 1.
GreyImage ScaleToGrey(const Picture& picture, int size);

// Writes `bytes` to `path` itself, with no temporary file beside it and no
// fsync: a thumbnail host writes into a scratch folder of its own and moves
// the file itself. A regular file that the write did not complete is
// removed. Raises ToolError.
void WriteDirectly(const std::string& path, std::string_view bytes);

} // namespace trovik::leveltool
