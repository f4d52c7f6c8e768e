#pragma once

// The pixels behind an image of the window. An image starts with no picture;
// the first use of its drawing surface creates one of the image's size, filled
// white. Pixels outside the picture are neither written nor read. The window
// repaints only the area that changed since it last asked (takeChanged).

#include <cstdint>
#include <optional>
#include <vector>

namespace trovik {

using Colour = std::uint32_t; // 0xAARRGGBB, as the window's images store it
inline constexpr Colour kBlack = 0xFF000000u;
inline constexpr Colour kWhite = 0xFFFFFFFFu;

// Left and top included, right and bottom excluded.
struct Rect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;

    bool isEmpty() const { return right <= left || bottom <= top; }
    std::int64_t width() const { return right - left; }
    std::int64_t height() const { return bottom - top; }
    Rect intersected(const Rect& other) const;
    Rect united(const Rect& other) const;
    bool operator==(const Rect&) const = default;
};

class Picture {
public:
    Picture(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool exists() const { return !pixels_.empty(); }
    Rect bounds() const { return {0, 0, width_, height_}; }

    void fillRect(const Rect& area, Colour colour);
    void setPixel(std::int64_t x, std::int64_t y, Colour colour);
    // Copies `sourceArea` of another picture one to one so that its top-left
    // pixel lands on (left, top). Only pixels inside both pictures are copied.
    void copyRect(std::int64_t left, std::int64_t top, Picture& source, const Rect& sourceArea);

    // Writes a block of colours, `width` x `height` of them row after row, so
    // that its top-left pixel lands on (left, top); only the part inside the
    // picture is written. Where the block holds `transparent`, the picture's
    // pixel stays.
    void drawBlock(std::int64_t left, std::int64_t top, const Colour* block, std::int64_t width,
                   std::int64_t height, std::optional<Colour> transparent = std::nullopt);

    // Writes a block of pixels at once: `colourAt(x, y)` gives each pixel of
    // `area` inside the picture its colour, or leaves it as it is when it
    // returns std::nullopt. Only the part of `area` inside the picture is visited.
    template <class ColourAt> void drawArea(const Rect& area, ColourAt colourAt);

    // The colour of a pixel; white where there is no picture yet or outside it.
    Colour pixel(std::int64_t x, std::int64_t y) const;

    // Row-major pixels, width() per row; empty until the picture exists.
    const std::vector<Colour>& pixels() const { return pixels_; }

    // The area changed since the last call, and forget it.
    Rect takeChanged();

private:
    void ensureExists();
    void makePixels(Colour colour); // all of them, each `colour`
    void markChanged(const Rect& area) { changed_ = changed_.united(area); }

    int width_;
    int height_;
    std::vector<Colour> pixels_;
    Rect changed_;
};

template <class ColourAt> void Picture::drawArea(const Rect& area, ColourAt colourAt) {
    ensureExists();
    const Rect r = area.intersected(bounds());
    for (auto y = r.top; y < r.bottom; ++y) {
        Colour* row = pixels_.data() + y * width_;
        for (auto x = r.left; x < r.right; ++x) {
            if (const std::optional<Colour> colour = colourAt(x, y)) row[x] = *colour;
        }
    }
    markChanged(r);
}

} // namespace trovik
