#pragma once

// Pictures of the editor as PNG files.

#include "core/picture/picture.h"

#include <string>

namespace trovik::leveltool {

constexpr int kMaxScale = 32;

// The PNG bytes of `picture`: one bit per pixel, white where the picture is
// white and black elsewhere (the editor draws nothing else), each pixel
// repeated `scale` times across and down, 1 <= scale <= kMaxScale.
std::string EncodePng(const Picture& picture, int scale);

} // namespace trovik::leveltool
