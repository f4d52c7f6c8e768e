#include "core/picture/picture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace trovik {

Rect Rect::intersected(const Rect& other) const {
    Rect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
           std::min(bottom, other.bottom)};
    return r.isEmpty() ? Rect{} : r;
}

Rect Rect::united(const Rect& other) const {
    if (isEmpty()) return other;
    if (other.isEmpty()) return *this;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

Picture::Picture(int width, int height) : width_(width), height_(height) {}

void Picture::ensureExists() {
    if (exists()) return;
    makePixels(kWhite);
    markChanged(bounds());
}

// The pixels' memory is taken and made ready in one system call before it is
// written: on the virtual machines the editor was measured on, a page of
// memory faulted in by its first write costs about 10 us, and one made ready
// with the others half as much. A picture is all written as soon as it is
// made. Where the system cannot, the writes fault the pages in as usual.
void Picture::makePixels(Colour colour) {
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    pixels_.reserve(count);
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(pixels_.data());
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + count * sizeof(Colour)) / page * page;
    if (first < end) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
    pixels_.resize(count, colour);
}

void Picture::fillRect(const Rect& area, Colour colour) {
    const Rect r = area.intersected(bounds());
    // A first fill over the whole picture hides the white it starts with:
    // make the picture in the fill's colour, each pixel written once.
    if (!exists() && r == bounds()) {
        makePixels(colour);
        markChanged(r);
        return;
    }
    ensureExists();
    // The first row is filled pixel by pixel, the others are copies of it.
    Colour* first = pixels_.data() + r.top * width_ + r.left;
    std::fill_n(first, r.width(), colour);
    const auto rowBytes = static_cast<std::size_t>(r.width()) * sizeof(Colour);
    for (auto y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(pixels_.data() + y * width_ + r.left, first, rowBytes);
    markChanged(r);
}

void Picture::setPixel(std::int64_t x, std::int64_t y, Colour colour) {
    ensureExists();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y * width_ + x)] = colour;
    markChanged({x, y, x + 1, y + 1});
}

void Picture::copyRect(std::int64_t left, std::int64_t top, Picture& source,
                       const Rect& sourceArea) {
    ensureExists();
    source.ensureExists();
    // Clip in source coordinates against both pictures, then copy row by row.
    const std::int64_t dx = left - sourceArea.left;
    const std::int64_t dy = top - sourceArea.top;
    const Rect destInSource{-dx, -dy, width_ - dx, height_ - dy};
    const Rect from = sourceArea.intersected(source.bounds()).intersected(destInSource);
    if (from.isEmpty()) return;
    for (auto y = from.top; y < from.bottom; ++y) {
        const Colour* src = source.pixels_.data() + y * source.width_ + from.left;
        Colour* dst = pixels_.data() + (y + dy) * width_ + from.left + dx;
        std::memcpy(dst, src, static_cast<std::size_t>(from.width()) * sizeof(Colour));
    }
    markChanged({from.left + dx, from.top + dy, from.right + dx, from.bottom + dy});
}

namespace {

// The width of most sprites, those of the sample font among them (a map
// cell's width): their rows are copied with the width known when compiled,
// as eight 16-byte moves, where a memcpy call per row takes a fifth longer.
constexpr std::int64_t kUsualRowWidth = 32;

// Copies `rows` rows of `count` colours, `fromStride` and `toStride` apart.
void CopyRows(Colour* to, std::int64_t toStride, const Colour* from, std::int64_t fromStride,
              std::int64_t count, std::int64_t rows) {
    if (count == kUsualRowWidth) {
        for (; rows > 0; --rows, to += toStride, from += fromStride)
            std::memcpy(to, from, kUsualRowWidth * sizeof(Colour));
        return;
    }
    for (; rows > 0; --rows, to += toStride, from += fromStride)
        std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(Colour));
}

} // namespace

void Picture::drawBlock(std::int64_t left, std::int64_t top, const Colour* block,
                        std::int64_t width, std::int64_t height,
                        std::optional<Colour> transparent) {
    ensureExists();
    const Rect r = Rect{left, top, left + width, top + height}.intersected(bounds());
    if (r.isEmpty()) return;
    Colour* to = pixels_.data() + r.top * width_ + r.left;                // in the picture
    const Colour* from = block + (r.top - top) * width + (r.left - left); // in the block
    const std::int64_t count = r.width();
    if (!transparent) {
        CopyRows(to, width_, from, width, count, r.height());
    } else {
        for (auto y = r.top; y < r.bottom; ++y, from += width, to += width_)
            for (std::int64_t i = 0; i < count; ++i)
                if (from[i] != *transparent) to[i] = from[i];
    }
    markChanged(r);
}

Colour Picture::pixel(std::int64_t x, std::int64_t y) const {
    if (!exists() || x < 0 || y < 0 || x >= width_ || y >= height_) return kWhite;
    return pixels_[static_cast<std::size_t>(y * width_ + x)];
}

Rect Picture::takeChanged() {
    const Rect r = changed_;
    changed_ = {};
    return r;
}

} // namespace trovik
