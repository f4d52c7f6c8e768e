#include "leveltool/png.h"

#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace trovik::leveltool {

namespace {

void AppendBigEndian(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

void AppendChunk(std::string& png, const char (&type)[5], const std::string& data) {
    AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.append(type, 4);
    png += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(png.data() + start);
    AppendBigEndian(
        png, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(png.size() - start))));
}

// Compresses the rows as they come, so that a large scale never holds the
// whole unpacked picture in memory.
class Deflater {
public:
    Deflater() {
        if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw std::runtime_error("zlib: deflateInit failed");
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void add(const std::vector<unsigned char>& bytes) {
        run(bytes.data(), bytes.size(), Z_NO_FLUSH);
    }
    std::string finish() {
        run(nullptr, 0, Z_FINISH);
        return std::move(out_);
    }

private:
    void run(const unsigned char* bytes, std::size_t size, int flush) {
        stream_.next_in = const_cast<Bytef*>(bytes);
        stream_.avail_in = static_cast<uInt>(size);
        unsigned char buffer[16384];
        int result = Z_OK;
        do {
            stream_.next_out = buffer;
            stream_.avail_out = sizeof buffer;
            result = deflate(&stream_, flush);
            if (result == Z_STREAM_ERROR) throw std::runtime_error("zlib: deflate failed");
            out_.append(reinterpret_cast<char*>(buffer), sizeof buffer - stream_.avail_out);
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }

    z_stream stream_{};
    std::string out_;
};

} // namespace

std::string EncodePng(const Picture& picture, int scale) {
    if (scale < 1 || scale > kMaxScale) throw std::invalid_argument("scale out of range");
    const std::uint32_t width = static_cast<std::uint32_t>(picture.width()) * scale;
    const std::uint32_t height = static_cast<std::uint32_t>(picture.height()) * scale;

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    header += '\x01'; // one bit per pixel
    header += '\x00'; // greyscale
    header += '\x00'; // deflate
    header += '\x00'; // adaptive filtering, each row filtered with "none"
    header += '\x00'; // not interlaced
    AppendChunk(png, "IHDR", header);

    Deflater deflater;
    std::vector<unsigned char> row(1 + (width + 7) / 8);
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
                row[1 + bit / 8] |= static_cast<unsigned char>(0x80u >> (bit % 8));
            }
        }
        for (int copy = 0; copy < scale; ++copy)
            deflater.add(row);
    }
    AppendChunk(png, "IDAT", deflater.finish());
    AppendChunk(png, "IEND", "");
    return png;
}

} // namespace trovik::leveltool
