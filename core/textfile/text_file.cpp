#include "core/textfile/text_file.h"

#include "core/failure/failure.h"

#include <cerrno>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trovik {

namespace {

constexpr std::size_t kMaxPathLength = 259;
// Some editors (Windows Notepad among them) start a UTF-8 file with this mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The first byte of `bytes` that ends a line or is dropped from one: LF,
// byte 26 or CR; `size` when there is none. All three are control
// characters, so the scan stops only at those, which it finds 16 bytes at a
// time with SSE2: long lines, such as a wide font's rows, cost little more
// than their reading.
std::size_t FindLineControl(const char* bytes, std::size_t size) {
    const auto isLineControl = [](char c) { return c == '\n' || c == '\r' || c == '\x1a'; };
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; size - i >= 16; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        // The bytes 0 to 31 are those the unsigned minimum with 31 leaves as they are.
        auto controls = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(31)), block)));
        for (; controls != 0; controls &= controls - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(controls));
            if (isLineControl(bytes[at])) return at;
        }
    }
#endif
    for (; i < size; ++i)
        if (isLineControl(bytes[i])) return i;
    return size;
}

} // namespace

TextFile::~TextFile() {
    discard();
}

void TextFile::discard() noexcept {
    try {
        reader_.close();
    } catch (const std::system_error&) {
        // Dropped: only a file whose reading already failed gets here.
    }
    save_.abandon();
    mode_ = Mode::Closed;
}

void TextFile::fail(int error) const {
    throw FileFailureAt(error, nativePath_, path_);
}

FilePath PathFromText(const Text& path) {
    return {ToUtf8(path), path};
}

FilePath PathFromNative(std::string native) {
    Text shown = FromUtf8(native);
    return {std::move(native), std::move(shown)};
}

void TextFile::assign(const FilePath& path) {
    discard();
    if (path.shown.size() > kMaxPathLength || path.native.find('\0') != std::string::npos)
        throw InvalidNameFailure(path.shown);
    path_ = path.shown;
    nativePath_ = path.native;
}

void TextFile::openForReading() {
    discard();
    try {
        reader_.open(nativePath_, kMaxFileSize);
    } catch (const std::system_error& error) {
        fail(error.code().value());
    }
    mode_ = Mode::Reading;
    in_.clear();
    inPos_ = 0;
    atStart_ = true;
    atEnd_ = false;
}

void TextFile::openBytes(std::string bytes) {
    discard();
    mode_ = Mode::Reading;
    in_ = std::move(bytes);
    inPos_ = in_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    atStart_ = false;
    atEnd_ = true; // every byte is in the buffer: fill() has nothing to add
}

bool TextFile::fill() {
    if (atEnd_) return false;
    in_.resize(kReadSize);
    std::size_t got = 0;
    try {
        got = reader_.read(in_.data(), in_.size());
    } catch (const std::system_error& error) {
        fail(error.code().value());
    }
    in_.resize(got);
    inPos_ = 0;
    if (got == 0) atEnd_ = true;
    // A byte-order mark at the very start is no text; anywhere else it is.
    if (std::exchange(atStart_, false) && in_.starts_with(kByteOrderMark)) {
        inPos_ = kByteOrderMark.size();
        if (inPos_ == in_.size()) return fill();
    }
    return got > 0;
}

bool TextFile::atEnd() {
    if (mode_ != Mode::Reading) fail(EBADF);
    return inPos_ == in_.size() && !fill();
}

Text TextFile::readLine() {
    return FromUtf8(readLineBytes());
}

// Most lines lie whole in the buffer and hold no CR: those are handed out where
// they are, without a copy.
std::string_view TextFile::readLineBytes() {
    if (mode_ == Mode::Reading && inPos_ < in_.size()) {
        const char* begin = in_.data() + inPos_;
        const std::size_t left = in_.size() - inPos_;
        const std::size_t length = FindLineControl(begin, left);
        if (length < left && begin[length] == '\n') {
            inPos_ += length + 1;
            return {begin, length};
        }
    }
    return readLineFromAnyBuffer();
}

// Any line: one that spans reads or holds a CR is copied, without its CRs.
std::string_view TextFile::readLineFromAnyBuffer() {
    if (mode_ != Mode::Reading) fail(EBADF);
    bool copied = false; // the line is in line_
    std::string_view bytes;
    for (;;) {
        if (inPos_ == in_.size() && !fill()) break;
        const char* begin = in_.data() + inPos_;
        const std::size_t left = in_.size() - inPos_;
        const std::size_t length = FindLineControl(begin, left);
        const bool ended = length < left && begin[length] != '\r';
        inPos_ += length < left ? length + 1 : length;
        if (!copied && ended) {
            bytes = {begin, length};
            break;
        }
        if (!copied) line_.clear();
        copied = true;
        line_.append(begin, length);
        if (ended) break;
    }
    return copied ? line_ : bytes;
}

void TextFile::openForWriting() {
    discard();
    mode_ = Mode::Writing;
    try {
        save_.open(nativePath_);
    } catch (const std::system_error& error) {
        throw FileFailure(error.code().value(), path_);
    }
}

void TextFile::writeLine(const Text& line) {
    if (mode_ != Mode::Writing) fail(EBADF);
    try {
        save_.write(ToUtf8(line));
        save_.write("\r\n");
    } catch (const std::system_error& error) {
        throw FileFailure(error.code().value(), path_);
    }
}

void TextFile::close() {
    const Mode mode = std::exchange(mode_, Mode::Closed);
    try {
        if (mode == Mode::Writing)
            save_.commit();
        else
            reader_.close();
    } catch (const std::system_error& error) {
        throw FileFailure(error.code().value(), path_);
    }
}

} // namespace trovik
