#include "core/text_file.h"

#include "core/failure.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trovik {

namespace {

constexpr std::size_t kMaxPathLength = 259;
// Small: every page start-up touches costs time, and a larger buffer saves
// only a few read calls on the largest fonts.
constexpr std::size_t kBufferSize = 16 * 1024;
// The editor's files are small: a full sprite font is under a megabyte, under
// four with every pixel a four-byte character. A larger one, or an endless
// one such as some files under /proc, is refused rather than read into
// memory, and a failure over a text that long still comes within a second.
constexpr std::size_t kMaxReadSize = 16 * 1024 * 1024;
// Some editors (Windows Notepad among them) start a UTF-8 file with this mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

TextFile::~TextFile() {
    discard();
}

void TextFile::discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    save_.abandon();
    mode_ = Mode::Closed;
}

void TextFile::fail(int error) const {
    throw FileFailureAt(error, nativePath_, path_);
}

void TextFile::assign(const Text& path) {
    discard();
    if (path.size() > kMaxPathLength || path.find(u'\0') != Text::npos)
        throw InvalidNameFailure(path);
    path_ = path;
    nativePath_ = ToUtf8(path);
}

void TextFile::openForReading() {
    discard();
    // Non-blocking, so that a named pipe cannot stall the editor before fstat refuses it.
    fd_ = ::open(nativePath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) fail(errno);
    struct stat info {};
    if (::fstat(fd_, &info) != 0) fail(errno);
    // Only plain files: a folder, a device or a pipe is refused like a folder.
    if (S_ISDIR(info.st_mode)) fail(EISDIR);
    if (!S_ISREG(info.st_mode)) fail(EACCES);
    mode_ = Mode::Reading;
    in_.clear();
    inPos_ = 0;
    readSoFar_ = 0;
    atEnd_ = false;
}

bool TextFile::fill() {
    if (atEnd_) return false;
    const bool fileStart = readSoFar_ == 0;
    in_.resize(kBufferSize);
    ssize_t got = 0;
    do {
        got = ::read(fd_, in_.data(), in_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) fail(errno);
    in_.resize(static_cast<std::size_t>(got));
    inPos_ = 0;
    readSoFar_ += static_cast<std::size_t>(got);
    if (readSoFar_ > kMaxReadSize) fail(EFBIG);
    if (got == 0) atEnd_ = true;
    // A byte-order mark at the very start is no text; anywhere else it is.
    if (fileStart && in_.starts_with(kByteOrderMark)) {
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
    save_.open(nativePath_, path_);
}

void TextFile::writeLine(const Text& line) {
    if (mode_ != Mode::Writing) fail(EBADF);
    save_.write(ToUtf8(line));
    save_.write("\r\n");
}

void TextFile::close() {
    if (mode_ == Mode::Writing) {
        save_.commit();
    } else if (fd_ >= 0) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) fail(errno);
    }
    mode_ = Mode::Closed;
}

Text RunningProgramFile() {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (got < 0) return {};
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return FromUtf8(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace trovik
