#include "leveltool/thumbnail.h"

#include "files/write_all.h"
#include "leveltool/tool_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace trovik::leveltool {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The scheme of a URI ("file" of "file:///x"), or empty when `input` is a
// path: a scheme is a letter, then letters, digits, '+', '-' or '.', then
// ':'. Only "name:/" counts, so that a relative file name "a:b" stays a path.
std::string SchemeOf(const std::string& input) {
    const auto colon = input.find(':');
    if (colon == std::string::npos || colon == 0 || input.compare(colon, 2, ":/") != 0) return {};
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isLetter(input[0])) return {};
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = input[i];
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
    }
    std::string scheme = input.substr(0, colon);
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return scheme;
}

// Scaling `sourceCount` cells down to `count`, lengths are counted in units
// where a source cell is `count` long and an output cell `sourceCount`, so
// that every overlap is a whole number. For each source cell: the output
// cell it starts in, and how much of it lies there; the rest lies in the
// next (a source cell is no longer than an output cell).
struct Span {
    int first = 0;
    std::int64_t inFirst = 0; // the rest, count - inFirst, falls in first + 1
};

std::vector<Span> Spans(int sourceCount, int count) {
    std::vector<Span> spans(static_cast<std::size_t>(sourceCount));
    for (int i = 0; i < sourceCount; ++i) {
        const std::int64_t start = static_cast<std::int64_t>(i) * count;
        const std::int64_t end = start + count;
        const int first = static_cast<int>(start / sourceCount);
        const std::int64_t firstEnd = static_cast<std::int64_t>(first + 1) * sourceCount;
        spans[static_cast<std::size_t>(i)] = {first, std::min(end, firstEnd) - start};
    }
    return spans;
}

// For each output cell, the source cells it covers and how much of each, in
// the same units.
struct Tap {
    std::int32_t source;
    std::int32_t weight;
};

std::vector<std::vector<Tap>> Taps(int sourceCount, int count) {
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(count));
    for (int o = 0; o < count; ++o) {
        const std::int64_t start = static_cast<std::int64_t>(o) * sourceCount;
        const std::int64_t end = start + sourceCount;
        for (std::int64_t i = start / count; i * count < end; ++i) {
            const std::int64_t overlap =
                std::min(end, (i + 1) * count) - std::max(start, i * count);
            taps[static_cast<std::size_t>(o)].push_back(
                {static_cast<std::int32_t>(i), static_cast<std::int32_t>(overlap)});
        }
    }
    return taps;
}

} // namespace

// By hand: GLib's g_filename_from_uri does the same, but would load GLib into
// a program whose every run is a few milliseconds.
std::string LocalPath(const std::string& input) {
    const std::string scheme = SchemeOf(input);
    if (scheme.empty()) return input;
    if (scheme != "file")
        throw ToolError(input + ": not a local file; only paths and file:// URIs are read");
    std::string rest = input.substr(5); // after "file:"
    if (rest.starts_with("//")) {
        const auto slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? slash : slash - 2);
        if (!host.empty() && host != "localhost")
            throw ToolError(input + ": the file is on the host '" + host +
                            "'; only local files are read");
        rest = slash == std::string::npos ? "" : rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') throw ToolError(input + ": a file URI without a path");
    if (rest.find_first_of("?#") != std::string::npos)
        throw ToolError(input + ": a file URI with a query or fragment");
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? HexDigit(rest[i + 2]) : -1;
        if (high < 0 || low < 0)
            throw ToolError(input + ": '%' is not followed by two hexadecimal digits");
        if (high == 0 && low == 0) throw ToolError(input + ": the path holds a NUL byte");
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

// By hand: the image libraries in Debian resample with filters; this is the
// exact mean of the one-bit pixels each grey pixel covers, in whole numbers.
GreyImage ScaleToGrey(const Picture& picture, int size) {
    if (size < 1) throw std::invalid_argument("thumbnail size below 1");
    const int sourceWidth = picture.width();
    const int sourceHeight = picture.height();
    if (sourceWidth < 1 || sourceHeight < 1) throw std::invalid_argument("an empty picture");
    GreyImage image;
    image.width = sourceWidth;
    image.height = sourceHeight;
    const int longest = std::max(sourceWidth, sourceHeight);
    if (longest > size) {
        // The other side in proportion, rounded to the nearest, at least 1.
        const auto scaled = [&](int side) {
            return std::max<int>(
                1, static_cast<int>((2 * static_cast<std::int64_t>(side) * size + longest) /
                                    (2 * static_cast<std::int64_t>(longest))));
        };
        image.width = sourceWidth == longest ? size : scaled(sourceWidth);
        image.height = sourceHeight == longest ? size : scaled(sourceHeight);
    }
    const std::vector<Span> rows = Spans(sourceHeight, image.height);

    // Down the rows first, then across: each source row adds its overlap
    // with the output row it starts in and with the next (no more, as a
    // source row is no taller than an output row) to two sums per source
    // column; once the source rows have passed an output row, each of its
    // pixels sums the columns it covers. The units: a source pixel is
    // image.width x image.height, an output pixel sourceWidth x sourceHeight
    // (`whole`), so every weight is a whole number and the result exact.
    const std::vector<std::vector<Tap>> taps = Taps(sourceWidth, image.width);

    const std::int64_t whole = static_cast<std::int64_t>(sourceWidth) * sourceHeight;
    const std::size_t width = static_cast<std::size_t>(image.width);
    const std::size_t sourceColumns = static_cast<std::size_t>(sourceWidth);
    image.pixels.resize(width * static_cast<std::size_t>(image.height));
    std::vector<std::int32_t> current(sourceColumns, 0);
    std::vector<std::int32_t> next(sourceColumns, 0);
    int currentRow = 0;
    const auto writeOut = [&] {
        std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(currentRow) * width;
        for (std::size_t c = 0; c < width; ++c) {
            std::int64_t sum = 0;
            for (const Tap& tap : taps[c])
                sum += static_cast<std::int64_t>(tap.weight) *
                       current[static_cast<std::size_t>(tap.source)];
            out[c] = static_cast<std::uint8_t>((255 * sum + whole / 2) / whole);
        }
        current.swap(next);
        std::fill(next.begin(), next.end(), 0);
        ++currentRow;
    };
    const Colour* pixels = picture.exists() ? picture.pixels().data() : nullptr;
    for (int y = 0; y < sourceHeight; ++y) {
        const Span& span = rows[static_cast<std::size_t>(y)];
        while (currentRow < span.first)
            writeOut();
        const auto inFirst = static_cast<std::int32_t>(span.inFirst);
        const auto inNext = static_cast<std::int32_t>(image.height - span.inFirst);
        const Colour* line =
            pixels ? pixels + static_cast<std::size_t>(y) * sourceColumns : nullptr;
        for (std::size_t x = 0; x < sourceColumns; ++x) {
            // All ones where white, masking the weights: textures make a
            // branch a guess. A picture not yet drawn is white, as
            // Picture::pixel gives it.
            const std::int32_t white = line ? -static_cast<std::int32_t>(line[x] == kWhite) : -1;
            current[x] += white & inFirst;
            next[x] += white & inNext;
        }
    }
    while (currentRow < image.height)
        writeOut();
    return image;
}

namespace {

// The output file, opened in place. Not UniqueFd: without an fsync, close
// is where a lost write shows, so its result is checked here.
class DirectFile {
public:
    explicit DirectFile(const std::string& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                     0666);
        if (fd_ < 0) fail();
        struct stat status {};
        regular_ = ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
    }
    DirectFile(const DirectFile&) = delete;
    DirectFile& operator=(const DirectFile&) = delete;
    ~DirectFile() {
        if (fd_ >= 0) ::close(fd_);
        // A partial PNG would be taken for a thumbnail; never remove what is
        // not a regular file, such as a device the output was sent to.
        if (!done_ && regular_) ::unlink(path_.c_str());
    }

    void write(std::string_view bytes) {
        if (const int error = files::WriteAll(fd_, bytes); error != 0) fail(error);
    }
    void close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) fail();
        done_ = true;
    }

private:
    [[noreturn]] void fail(int error = errno) const {
        throw ToolError("cannot write " + path_ + ": " + std::strerror(error));
    }
    std::string path_;
    int fd_ = -1;
    bool regular_ = false;
    bool done_ = false;
};

} // namespace

void WriteDirectly(const std::string& path, std::string_view bytes) {
    DirectFile file(path);
    file.write(bytes);
    file.close();
}

} // namespace trovik::leveltool
