#include "core/text_file.h"

#include "core/failure.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trovik {

namespace {

constexpr std::size_t kMaxPathLength = 259;
constexpr std::size_t kBufferSize = 64 * 1024;

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

TextFile::~TextFile() { discard(); }

void TextFile::discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    mode_ = Mode::Closed;
}

void TextFile::fail(int error) const {
    // A missing folder on the way to the file is a bad name, not a missing file.
    if (error == ENOENT && !IsFolder(FolderOf(mode_ == Mode::Writing ? targetPath_ : nativePath_)))
        throw InvalidNameFailure(path_);
    throw FileFailure(error, path_);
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
    atEnd_ = false;
}

bool TextFile::fill() {
    if (atEnd_) return false;
    in_.resize(kBufferSize);
    ssize_t got = 0;
    do {
        got = ::read(fd_, in_.data(), in_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) fail(errno);
    in_.resize(static_cast<std::size_t>(got));
    inPos_ = 0;
    if (got == 0) atEnd_ = true;
    return got > 0;
}

bool TextFile::atEnd() {
    if (mode_ != Mode::Reading) fail(EBADF);
    return inPos_ == in_.size() && !fill();
}

Text TextFile::readLine() {
    if (mode_ != Mode::Reading) fail(EBADF);
    std::string bytes;
    for (;;) {
        if (inPos_ == in_.size() && !fill()) break;
        const auto end = in_.find_first_of("\n\x1a", inPos_);
        if (end != std::string::npos) {
            bytes.append(in_, inPos_, end - inPos_);
            inPos_ = end + 1;
            break;
        }
        bytes.append(in_, inPos_, std::string::npos);
        inPos_ = in_.size();
    }
    std::erase(bytes, '\r');
    return FromUtf8(bytes);
}

void TextFile::openForWriting() {
    discard();
    targetPath_ = nativePath_;
    // Write through a link to the file it names, not over the link.
    if (char* real = ::realpath(nativePath_.c_str(), nullptr)) {
        targetPath_ = real;
        std::free(real);
    }

    mode_t fileMode = NewFileMode();
    struct stat info {};
    if (::stat(targetPath_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) fail(EISDIR);
        if (::access(targetPath_.c_str(), W_OK) != 0) fail(errno);
        fileMode = info.st_mode & 07777;
    }

    std::string temp = FolderOf(targetPath_) + "/.trovik-save-XXXXXX";
    mode_ = Mode::Writing;
    fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) fail(errno);
    tempPath_ = temp;
    if (::fchmod(fd_, fileMode) != 0) fail(errno);
    out_.clear();
}

void TextFile::writeLine(const Text& line) {
    if (mode_ != Mode::Writing) fail(EBADF);
    out_ += ToUtf8(line);
    out_ += "\r\n";
    if (out_.size() >= kBufferSize) flush();
}

void TextFile::flush() {
    std::size_t done = 0;
    while (done < out_.size()) {
        const ssize_t wrote = ::write(fd_, out_.data() + done, out_.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
    out_.clear();
}

void TextFile::close() {
    if (mode_ == Mode::Writing) {
        flush();
        if (::fsync(fd_) != 0) fail(errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
        if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) fail(errno);
        tempPath_.clear();
        // Make the rename itself durable; a folder that cannot be synced loses nothing already written.
        const int folder = ::open(FolderOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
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
