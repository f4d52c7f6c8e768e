#include "core/picture/sprite_store.h"

#include <array>
#include <cstring>
#include <optional>

namespace trovik {

namespace {

// The colours of four pixels in a row, for each of their 16 patterns of bits.
using Quad = std::array<Colour, 4>;
constexpr std::array<Quad, 16> kQuads = [] {
    std::array<Quad, 16> quads{};
    for (std::size_t bits = 0; bits < quads.size(); ++bits)
        for (std::size_t i = 0; i < 4; ++i)
            quads[bits][i] = (bits >> i) & 1u ? kWhite : kBlack;
    return quads;
}();

} // namespace

// Four pixels at a time from the table: start-up colours every sprite of the
// sheet, 72,000 pixels for the sample font.
void SpriteStore::render(std::int64_t code, std::int64_t width, std::int64_t height,
                         std::vector<Colour>& colours) const {
    colours.resize(static_cast<std::size_t>(width * height));
    Colour* out = colours.data();
    for (std::int64_t line = 1; line <= height; ++line) {
        std::uint64_t bits = lines_[slot(code, line)];
        std::int64_t column = 0;
        for (; width - column >= 4; column += 4, bits >>= 4, out += 4)
            std::memcpy(out, kQuads[bits & 15u].data(), sizeof(Quad));
        for (; column < width; ++column, bits >>= 1)
            *out++ = bits & 1u ? kWhite : kBlack;
    }
}

const Colour* SpriteStore::colours(std::int64_t code, std::int64_t width,
                                   std::int64_t height) const {
    Ready& ready = ready_[static_cast<std::size_t>(code - 1)];
    if (!ready.drawn) {
        ready.drawn = true;
        render(code, width, height, scratch_);
        return scratch_.data();
    }
    if (ready.colours.empty() || ready.width != width || ready.height != height) {
        render(code, width, height, ready.colours);
        ready.width = width;
        ready.height = height;
    }
    return ready.colours.data();
}

void DrawSprite(Picture& picture, const SpriteStore& store, std::int64_t number, std::int64_t left,
                std::int64_t top, std::int64_t width, std::int64_t height, bool opaque) {
    if (width <= 0 || height <= 0) return;
    if (width <= SpriteStore::kColumns && height <= SpriteStore::kLines &&
        SpriteStore::contains(number, 1, 1)) {
        picture.drawBlock(left, top, store.colours(number, width, height), width, height,
                          opaque ? std::nullopt : std::optional<Colour>(kBlack));
        return;
    }
    // Larger than the store, or no sprite of it: decided pixel by pixel, which
    // visits no more than the picture holds, however large the sprite size.
    picture.drawArea({left, top, left + width, top + height},
                     [&](std::int64_t x, std::int64_t y) -> std::optional<Colour> {
                         if (store.at(number, x - left + 1, y - top + 1) == 1) return kWhite;
                         if (opaque) return kBlack;
                         return std::nullopt;
                     });
}

} // namespace trovik
