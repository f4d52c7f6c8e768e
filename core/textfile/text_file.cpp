#include "core/textfile/text_file.h"

#include "core/failure/failure.h"
#include "files/program_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace trovik {

namespace {

constexpr std::size_t kMaxPathLength = 259;
// Some editors (Windows Notepad among them) start a UTF-8 file with this mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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
        reader_.open(nativePath_, kMaxReadSize);
    } catch (const std::system_error& error) {
        fail(error.code().value());
    }
    mode_ = Mode::Reading;
    in_.clear();
    inPos_ = 0;
    atStart_ = true;
    atEnd_ = false;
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
    if (mode_ != Mode::Reading) fail(EBADF);
    bool spans = false; // the line began in an earlier buffer
    std::string_view bytes;
    for (;;) {
        if (inPos_ == in_.size() && !fill()) break;
        const char* begin = in_.data() + inPos_;
        const std::size_t left = in_.size() - inPos_;
        std::size_t length = left;
        if (const void* lf = std::memchr(begin, '\n', length))
            length = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
        if (const void* stop = std::memchr(begin, '\x1a', length))
            length = static_cast<std::size_t>(static_cast<const char*>(stop) - begin);
        const bool ended = length < left;
        inPos_ += ended ? length + 1 : length;
        if (!spans && ended) {
            bytes = {begin, length};
            break;
        }
        if (!spans) line_.clear();
        spans = true;
        line_.append(begin, length);
        if (ended) break;
    }
    if (spans) bytes = line_;
    if (!bytes.empty() && std::memchr(bytes.data(), '\r', bytes.size())) {
        if (!spans) line_.assign(bytes);
        std::erase(line_, '\r');
        bytes = line_;
    }
    return bytes;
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

Text RunningProgramFile() {
    return FromUtf8(files::RunningProgramFile());
}

} // namespace trovik
