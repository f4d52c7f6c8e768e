#include "files/save_file.h"

#include "files/file_likeness.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trovik::files {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Writing in place keeps the old bytes in memory to put them back. A level,
// a font or a picture is far smaller; a larger file is refused untouched.
constexpr off_t kMaxInPlaceSize = 64 * 1024 * 1024;

// Writes `bytes` into the file from offset `at`.
int WriteAll(int fd, std::string_view bytes, off_t at) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
        at += wrote;
    }
    return 0;
}

// The first `size` bytes of the file, fewer if it ends sooner.
int ReadAll(int fd, off_t size, std::string& bytes) {
    bytes.assign(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return 0;
}

// Whether a file may be `size` bytes long under the file-size limit: a write
// past it fails halfway, or ends a program that does not ignore SIGXFSZ.
bool FitsSizeLimit(std::uint64_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return true;
    return limit.rlim_cur == RLIM_INFINITY || size <= limit.rlim_cur;
}

// Best effort: the failure that called for it is what gets reported.
void PutBack(int fd, const std::string& old) {
    if (WriteAll(fd, old, 0) != 0) return;
    if (::ftruncate(fd, static_cast<off_t>(old.size())) != 0) return;
    (void)::fsync(fd);
}

// Makes a new name in `folder` durable. A folder the saver may not read cannot
// be opened to be synced, and one whose sync failed may still be written out
// with the rest of its file system: syncfs then does it, through the file.
int SyncFolder(int folder, int file) {
    const UniqueFd readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable && ::fsync(readable.get()) == 0) return 0;
    if (::syncfs(file) == 0) return 0;
    return errno;
}

} // namespace

SaveFile::~SaveFile() {
    abandon();
}

void SaveFile::abandon() noexcept {
    if (temp_) temp_.discard(target_.folder.get());
    file_.reset();
    target_ = SaveTarget{};
    out_.clear();
    written_ = 0;
    mode_ = Mode::Closed;
}

void SaveFile::fail(int error) const {
    throw std::system_error(error, std::generic_category());
}

void SaveFile::open(const std::string& path) {
    abandon();
    if (const int error = FindSaveTarget(path, target_); error != 0) fail(error);
    const int folder = target_.folder.get();
    // Only a plain file is saved over: a device or a pipe would become a file.
    if (target_.exists && !S_ISREG(target_.info.st_mode)) fail(EACCES);
    RemoveStaleTemps(folder);
    const bool mayReplace = !FolderForbidsReplacing(folder);

    if (!target_.exists) {
        if (const int error = temp_.create(folder, mayReplace); error != 0) fail(error);
        mode_ = Mode::Create;
        return;
    }

    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool readable = true;
    file_.reset(::openat(folder, target_.name.c_str(), O_RDWR | kFlags));
    if (!file_ && errno == EACCES) {
        readable = false;
        file_.reset(::openat(folder, target_.name.c_str(), O_WRONLY | kFlags));
    }
    // A link put in the file's place since it was looked at is not followed.
    if (!file_) fail(errno == ELOOP ? EACCES : errno);
    struct stat info {};
    if (::fstat(file_.get(), &info) != 0) fail(errno);
    if (!S_ISREG(info.st_mode) || info.st_ino != target_.info.st_ino ||
        info.st_dev != target_.info.st_dev)
        fail(EACCES);

    // A file of the saver's own is replaced when the new one can be made the same.
    if (info.st_uid == ::geteuid() && mayReplace && temp_.create(folder) == 0) {
        TakeOwnerAndMode(temp_.fd(), info);
        if (SameButForBytes(file_.get(), temp_.fd())) {
            mode_ = Mode::Replace;
            return;
        }
        temp_.discard(folder);
    }
    // Writing in place must be able to put the old bytes back.
    if (!readable) fail(EACCES);
    mode_ = Mode::InPlace;
}

void SaveFile::write(std::string_view bytes) {
    if (mode_ == Mode::Closed) fail(EBADF);
    out_ += bytes;
    // In place, nothing may change before commit(): the bytes wait in memory.
    if (mode_ != Mode::InPlace && out_.size() >= kBufferSize) flush();
}

void SaveFile::flush() {
    if (out_.empty()) return;
    const std::uint64_t end = written_ + out_.size();
    if (!FitsSizeLimit(end)) fail(EFBIG);
    if (const int error = WriteAll(temp_.fd(), out_, static_cast<off_t>(written_)); error != 0)
        fail(error);
    written_ = end;
    out_.clear();
}

void SaveFile::commit() {
    if (mode_ == Mode::Closed) fail(EBADF);
    try {
        if (mode_ == Mode::InPlace)
            commitInPlace();
        else
            commitByRename();
    } catch (...) {
        abandon();
        throw;
    }
    temp_.close();
    abandon();
}

void SaveFile::commitByRename() {
    flush();
    if (mode_ == Mode::Replace) {
        if (const int error = RestoreMode(temp_.fd(), target_.info); error != 0) fail(error);
    }
    if (::fsync(temp_.fd()) != 0) fail(errno);
    const int folder = target_.folder.get();
    if (const int error = temp_.placeAs(folder, target_.name, mode_ == Mode::Replace); error != 0)
        fail(error);
    // The file holds the new bytes from here on; a failure now says that they
    // may not survive a power cut.
    if (const int error = SyncFolder(folder, temp_.fd()); error != 0) fail(error);
}

void SaveFile::commitInPlace() {
    const int fd = file_.get();
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail(errno);
    if (info.st_size > kMaxInPlaceSize) fail(EFBIG);
    // Decided before anything changes: past the limit the new bytes would stop
    // halfway, and so would the old ones put back.
    if (!FitsSizeLimit(
            std::max<std::uint64_t>(out_.size(), static_cast<std::uint64_t>(info.st_size))))
        fail(EFBIG);
    std::string old;
    if (const int error = ReadAll(fd, info.st_size, old); error != 0) fail(error);

    // Room for the new bytes first, so that a full disk fails before anything changes.
    if (!out_.empty() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(out_.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
        fail(errno);
    int error = WriteAll(fd, out_, 0);
    if (error == 0 && out_.size() < old.size() &&
        ::ftruncate(fd, static_cast<off_t>(out_.size())) != 0)
        error = errno;
    // The saver's own file keeps the set-id bits that the write cleared.
    if (error == 0 && info.st_uid == ::geteuid()) error = RestoreMode(fd, info);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error != 0) {
        PutBack(fd, old);
        fail(error);
    }
}

void SaveWholeFile(const std::string& path, std::string_view bytes) {
    SaveFile file;
    file.open(path);
    file.write(bytes);
    file.commit();
}

} // namespace trovik::files
