#pragma once

// Pictures of the editor as PNG files, encoded by libspng.

#include "core/picture/picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trovik::leveltool {

constexpr int kMaxScale = 32;

// The PNG bytes of `picture`: one bit per pixel, white where the picture is
// white and black elsewhere (the editor draws nothing else), each pixel
// repeated `scale` times across and down, 1 <= scale <= kMaxScale.
std::string EncodePng(const Picture& picture, int scale);

// The PNG bytes of an 8-bit greyscale image, `grey` holding its rows from the
// top, `width` bytes each.
std::string EncodeGreyPng(int width, int height, const std::vector<std::uint8_t>& grey);

} // namespace trovik::leveltool
