#include "leveltool/png.h"

#include "leveltool/tool_error.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <spng.h>
#include <stdexcept>

namespace trovik::leveltool {

namespace {

void Check(int result) {
    if (result == SPNG_OK) return;
    if (result == SPNG_EMEM) throw std::bad_alloc();
    throw ToolError(std::string("cannot make the PNG: ") + spng_strerror(result));
}

// An encoder that takes the rows as they come, so that a large scale never
// holds the whole unpacked picture in memory, and keeps the PNG in memory.
class Encoder {
public:
    Encoder(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth)
        : context_(spng_ctx_new(SPNG_CTX_ENCODER)) {
        if (!context_) throw std::bad_alloc();
        Check(spng_set_option(context_.get(), SPNG_ENCODE_TO_BUFFER, 1));
        spng_ihdr header{};
        header.width = width;
        header.height = height;
        header.bit_depth = bitDepth;
        header.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
        Check(spng_set_ihdr(context_.get(), &header));
        if (bitDepth < 8) {
            // Rows of one-bit pixels compress best unfiltered, as libpng also
            // decides.
            Check(spng_set_option(context_.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING));
        } else {
            // Grey images are thumbnails, which their hosts decode and store
            // as a copy of their own: compressing them would only cost time
            // (and the averaged textures hardly compress), so their rows are
            // stored unfiltered, uncompressed.
            Check(spng_set_option(context_.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING));
            Check(spng_set_option(context_.get(), SPNG_IMG_COMPRESSION_LEVEL, 0));
        }
        Check(spng_encode_image(context_.get(), nullptr, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    }

    // The last row ends the image.
    void row(const std::uint8_t* bytes, std::size_t size) {
        const int result = spng_encode_row(context_.get(), bytes, size);
        if (result != SPNG_EOI) Check(result);
    }

    std::string finish() {
        std::size_t size = 0;
        int result = SPNG_OK;
        const std::unique_ptr<void, decltype(&std::free)> png(
            spng_get_png_buffer(context_.get(), &size, &result), &std::free);
        Check(result);
        if (!png) throw ToolError("cannot make the PNG: the encoder gave no bytes");
        return std::string(static_cast<const char*>(png.get()), size);
    }

private:
    struct Free {
        void operator()(spng_ctx* context) const { spng_ctx_free(context); }
    };
    std::unique_ptr<spng_ctx, Free> context_;
};

} // namespace

std::string EncodePng(const Picture& picture, int scale) {
    if (scale < 1 || scale > kMaxScale) throw std::invalid_argument("scale out of range");
    const std::uint32_t width = static_cast<std::uint32_t>(picture.width()) * scale;
    const std::uint32_t height = static_cast<std::uint32_t>(picture.height()) * scale;
    Encoder encoder(width, height, 1);
    std::vector<std::uint8_t> row((width + 7) / 8);
    const Colour* pixels = picture.exists() ? picture.pixels().data() : nullptr;
    for (int y = 0; y < picture.height(); ++y) {
        std::fill(row.begin(), row.end(), 0);
        const Colour* line =
            pixels ? pixels + static_cast<std::size_t>(y) * picture.width() : nullptr;
        for (int x = 0; x < picture.width(); ++x) {
            // A picture not yet drawn is white, as Picture::pixel gives it.
            if (line && line[x] != kWhite) continue;
            for (std::uint32_t copy = 0; copy < static_cast<std::uint32_t>(scale); ++copy) {
                const std::uint32_t bit = static_cast<std::uint32_t>(x) * scale + copy;
                row[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
            }
        }
        for (int copy = 0; copy < scale; ++copy)
            encoder.row(row.data(), row.size());
    }
    return encoder.finish();
}

std::string EncodeGreyPng(int width, int height, const std::vector<std::uint8_t>& grey) {
    if (width < 1 || height < 1 ||
        grey.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("grey image of the wrong size");
    Encoder encoder(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 8);
    for (int y = 0; y < height; ++y)
        encoder.row(grey.data() + static_cast<std::size_t>(y) * width, width);
    return encoder.finish();
}

} // namespace trovik::leveltool
