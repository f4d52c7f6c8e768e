#include "core/text_file.h"

#include "core/failure.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace trovik {

namespace {

constexpr std::size_t kMaxPathLength = 259;
constexpr std::size_t kBufferSize = 64 * 1024;
// The editor's files are small (a full sprite font is under a megabyte). A
// larger one, or an endless one such as some files under /proc, is refused
// rather than read into memory.
constexpr std::size_t kMaxReadSize = 64 * 1024 * 1024;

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

// Follows symbolic links to the file they name, even one that does not exist
// yet, so that a save writes through a link instead of replacing it. Empty
// when the links go round in a loop.
std::string LinkTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t got = ::readlink(path.c_str(), link.data(), link.size());
        if (got < 0) return path;
        link.resize(static_cast<std::size_t>(got));
        path = link.starts_with('/') ? link : FolderOf(path) + "/" + link;
    }
    return {};
}

std::string RandomSuffix() {
    static std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 10; ++i)
        suffix += kDigits[generator() % 36];
    return suffix;
}

} // namespace

TextFile::~TextFile() {
    discard();
}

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
    readSoFar_ = 0;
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
    readSoFar_ += static_cast<std::size_t>(got);
    if (readSoFar_ > kMaxReadSize) fail(EFBIG);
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
    mode_ = Mode::Writing;
    targetPath_ = LinkTarget(nativePath_);
    if (targetPath_.empty()) {
        targetPath_ = nativePath_;
        fail(ELOOP);
    }

    struct stat info {};
    const bool replacing = ::stat(targetPath_.c_str(), &info) == 0;
    if (replacing) {
        if (S_ISDIR(info.st_mode)) fail(EISDIR);
        // Only a plain file is replaced: a device or a pipe would become a file.
        if (!S_ISREG(info.st_mode)) fail(EACCES);
        if (::access(targetPath_.c_str(), W_OK) != 0) fail(errno);
    }

    // A new name beside the target; O_EXCL never follows a link planted there,
    // and the system applies the user's file-creation mask.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const std::string temp = FolderOf(targetPath_) + "/.trovik-save-" + RandomSuffix();
        fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            tempPath_ = temp;
        else if (errno != EEXIST)
            fail(errno);
    }
    if (fd_ < 0) fail(EEXIST);
    if (replacing) {
        // Keep the replaced file's owner where the system allows it, and its permissions.
        if (::fchown(fd_, info.st_uid, info.st_gid) != 0) {
            // Only the superuser may give a file away; the saver then owns it.
        }
        if (::fchmod(fd_, info.st_mode & 07777) != 0) fail(errno);
    }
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
        // Make the rename itself durable; a folder that cannot be synced loses nothing already
        // written.
        const int folder =
            ::open(FolderOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
