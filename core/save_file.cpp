#include "core/save_file.h"

#include "core/failure.h"
#include "core/file_paths.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace trovik {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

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

SaveFile::~SaveFile() {
    abandon();
}

void SaveFile::abandon() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    out_.clear();
}

void SaveFile::fail(int error) const {
    throw FileFailureAt(error, targetPath_, shownPath_);
}

void SaveFile::open(const std::string& nativePath, const Text& shownPath) {
    abandon();
    shownPath_ = shownPath;
    targetPath_ = LinkTarget(nativePath);
    if (targetPath_.empty()) {
        targetPath_ = nativePath;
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

void SaveFile::write(std::string_view bytes) {
    if (fd_ < 0) fail(EBADF);
    out_ += bytes;
    if (out_.size() >= kBufferSize) flush();
}

void SaveFile::flush() {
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

void SaveFile::commit() {
    if (fd_ < 0) fail(EBADF);
    flush();
    if (::fsync(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
    if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) fail(errno);
    tempPath_.clear();
    // Make the rename itself durable; a folder that cannot be synced loses nothing already
    // written.
    const int folder = ::open(FolderOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void SaveWholeFile(const Text& path, std::string_view bytes) {
    SaveFile file;
    file.open(ToUtf8(path), path);
    file.write(bytes);
    file.commit();
}

} // namespace trovik
