/*
 * Keeps a code's pixels as a ready block of colours and draws sprites into a picture. DrawSprite
 * asks readyColours only for a code in the store and a size within 60 x 60; the first ask for a
 * code just marks it drawn and returns nullptr, so that draw, and every oversized or out-of-store
 * one, goes pixel by pixel through at(). Later asks build or reuse the code's colours, which any
 * row write to that code clears.
 */
#include "core/sprite_store.h"

#include <optional>

namespace trovik {

const Colour* SpriteStore::readyColours(std::int64_t code, std::int64_t width,
                                        std::int64_t height) const {
    const Code& c = codes_[static_cast<std::size_t>(code - 1)];
    if (!c.drawn) {
        c.drawn = true;
        return nullptr;
    }
    // Rebuilt when a write has cleared the colours or the size differs: a code drawn at 32 x 32
    // and then at 16 x 16 has its 256 colours made again.
    if (c.colours.empty() || c.coloursWidth != width || c.coloursHeight != height) {
        c.colours.resize(static_cast<std::size_t>(width * height));
        Colour* out = c.colours.data();
        for (std::int64_t line = 1; line <= height; ++line)
            for (std::int64_t column = 1; column <= width; ++column)
                *out++ = at(code, column, line) == 1 ? kWhite : kBlack;
        c.coloursWidth = width;
        c.coloursHeight = height;
    }
    return c.colours.data();
}

void DrawSprite(Picture& picture, const SpriteStore& store, std::int64_t number, std::int64_t left,
                std::int64_t top, std::int64_t width, std::int64_t height, bool opaque) {
    if (width <= 0 || height <= 0) return;
    const Colour* ready = width <= SpriteStore::kColumns && height <= SpriteStore::kLines &&
                                  SpriteStore::contains(number, 1, 1)
                              ? store.readyColours(number, width, height)
                              : nullptr;
    if (ready) {
        picture.drawBlock(left, top, ready, width, height,
                          opaque ? std::nullopt : std::optional<Colour>(kBlack));
        return;
    }
    // Visits no more than the picture holds, however large the sprite size.
    picture.drawArea({left, top, left + width, top + height},
                     [&](std::int64_t x, std::int64_t y) -> std::optional<Colour> {
                         if (store.at(number, x - left + 1, y - top + 1) == 1) return kWhite;
                         if (opaque) return kBlack;
                         return std::nullopt;
                     });
}

} // namespace trovik
