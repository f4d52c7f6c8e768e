#include "files/save_file.h"

#include "files/file_likeness.h"
#include "files/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trovik::files {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Writing in place keeps the old bytes in memory to put them back. A level,
// a font or a picture is far smaller; a larger file is refused untouched.
constexpr off_t kMaxInPlaceSize = 64 * 1024 * 1024;
// Other saves may put new files under the name while this one waits for the
// file; after this many it gives up.
constexpr int kMaxLookups = 100;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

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
int ReadAll(int fd, std::uint64_t size, std::string& bytes) {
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
    readable_ = false;
    out_.clear();
    written_ = 0;
    mode_ = Mode::Closed;
}

void SaveFile::fail(int error) const {
    throw std::system_error(error, std::generic_category());
}

void SaveFile::open(const std::string& path) {
    abandon();
    try {
        findAndLock(path);
        choose();
    } catch (...) {
        abandon();
        throw;
    }
}

void SaveFile::findAndLock(const std::string& path) {
    for (int lookup = 0; lookup < kMaxLookups; ++lookup) {
        if (const int error = FindSaveTarget(path, target_); error != 0) fail(error);
        // Only a plain file is saved over: a device or a pipe would become a file.
        if (target_.exists && !S_ISREG(target_.info.st_mode)) fail(EACCES);
        if (lookup == 0) RemoveStaleTemps(target_.folder.get());
        if (!target_.exists || openAndLock()) return;
    }
    fail(EBUSY);
}

// Opens the file found under the name and takes its lock. False when by then
// the name leads elsewhere: another save has put its new file there.
bool SaveFile::openAndLock() {
    const int folder = target_.folder.get();
    const char* name = target_.name.c_str();
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    readable_ = true;
    file_.reset(::openat(folder, name, O_RDWR | kFlags));
    if (!file_ && errno == EACCES) {
        readable_ = false;
        file_.reset(::openat(folder, name, O_WRONLY | kFlags));
    }
    if (!file_) {
        if (errno == ENOENT) return false;
        // A link put in the file's place since it was looked at is not followed.
        fail(errno == ELOOP ? EACCES : errno);
    }
    struct stat info {};
    if (::fstat(file_.get(), &info) != 0) fail(errno);
    if (!S_ISREG(info.st_mode)) fail(EACCES);
    if (SameFile(info, target_.info)) {
        if (const int error = LockFile(file_.get(), LOCK_EX); error != 0) fail(error);
        struct stat named {};
        if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, info) &&
            ::fstat(file_.get(), &target_.info) == 0)
            return true;
    }
    file_.reset();
    return false;
}

void SaveFile::choose() {
    const int folder = target_.folder.get();
    const bool mayReplace = !FolderForbidsReplacing(folder);
    if (!target_.exists) {
        if (const int error = temp_.create(folder, mayReplace); error != 0) fail(error);
        mode_ = Mode::Create;
        return;
    }
    // A file of the saver's own is replaced when the new one can be made the same.
    if (target_.info.st_uid == ::geteuid() && mayReplace && temp_.create(folder) == 0) {
        TakeOwnerAndMode(temp_.fd(), target_.info);
        if (SameButForBytes(file_.get(), temp_.fd())) {
            mode_ = Mode::Replace;
            return;
        }
        temp_.discard(folder);
    }
    // Writing in place must be able to put the old bytes back.
    if (!readable_) fail(EACCES);
    mode_ = Mode::InPlace;
}

void SaveFile::write(std::string_view bytes) {
    if (mode_ == Mode::Closed) fail(EBADF);
    out_ += bytes;
    // In place, nothing may change before commit(): the bytes wait in memory.
    if (mode_ == Mode::InPlace || out_.size() < kBufferSize) return;
    try {
        flush();
    } catch (...) {
        abandon();
        throw;
    }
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
        switch (mode_) {
        case Mode::Create:
            commitNew();
            break;
        case Mode::Replace:
            commitReplacement();
            break;
        case Mode::InPlace:
            commitInPlace(out_);
            break;
        case Mode::Closed:
            break;
        }
    } catch (...) {
        abandon();
        throw;
    }
    temp_.close();
    abandon();
}

void SaveFile::commitNew() {
    flush();
    if (::fsync(temp_.fd()) != 0) fail(errno);
    const int folder = target_.folder.get();
    for (int lookup = 0; lookup < kMaxLookups; ++lookup) {
        const int error = temp_.placeAs(folder, target_.name, false);
        if (error == 0) {
            if (const int syncError = SyncFolder(folder, temp_.fd()); syncError != 0)
                fail(syncError);
            return;
        }
        if (error != EEXIST) fail(error);
        // Another save made the file meanwhile; this one, ending later, replaces it.
        if (::fstatat(folder, target_.name.c_str(), &target_.info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            fail(errno);
        }
        // Not what a save makes: left alone.
        if (!S_ISREG(target_.info.st_mode)) fail(EEXIST);
        target_.exists = true;
        if (openAndLock()) {
            commitOverAppeared();
            return;
        }
    }
    fail(EBUSY);
}

// The file that another save made while this one wrote its own, now locked, is
// replaced or written in place as an old file would have been.
void SaveFile::commitOverAppeared() {
    const int folder = target_.folder.get();
    if (target_.info.st_uid == ::geteuid() && !FolderForbidsReplacing(folder)) {
        TakeOwnerAndMode(temp_.fd(), target_.info);
        if (SameButForBytes(file_.get(), temp_.fd())) {
            mode_ = Mode::Replace;
            commitReplacement();
            return;
        }
    }
    if (!readable_) fail(EACCES);
    std::string bytes;
    if (const int error = ReadAll(temp_.fd(), written_, bytes); error != 0) fail(error);
    if (bytes.size() != written_) fail(EIO);
    mode_ = Mode::InPlace;
    commitInPlace(bytes);
    temp_.discard(folder);
}

void SaveFile::commitReplacement() {
    flush();
    if (const int error = RestoreMode(temp_.fd(), target_.info); error != 0) fail(error);
    if (::fsync(temp_.fd()) != 0) fail(errno);
    const int folder = target_.folder.get();
    if (const int error = temp_.placeAs(folder, target_.name, true); error != 0) fail(error);
    // The file holds the new bytes from here on; a failure now says that they
    // may not survive a power cut.
    if (const int error = SyncFolder(folder, temp_.fd()); error != 0) fail(error);
}

void SaveFile::commitInPlace(const std::string& bytes) {
    const int fd = file_.get();
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail(errno);
    if (info.st_size > kMaxInPlaceSize) fail(EFBIG);
    // Decided before anything changes: past the limit the new bytes would stop
    // halfway, and so would the old ones put back.
    if (!FitsSizeLimit(
            std::max<std::uint64_t>(bytes.size(), static_cast<std::uint64_t>(info.st_size))))
        fail(EFBIG);
    std::string old;
    if (const int error = ReadAll(fd, static_cast<std::uint64_t>(info.st_size), old); error != 0)
        fail(error);

    // Room for the new bytes first, so that a full disk fails before anything changes.
    if (!bytes.empty() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
        fail(errno);
    int error = WriteAll(fd, bytes, 0);
    if (error == 0 && bytes.size() < old.size() &&
        ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        error = errno;
    // The saver's own file keeps the set-id bits that the write cleared.
    if (error == 0 && info.st_uid == ::geteuid()) error = RestoreMode(fd, info);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error != 0) {
        PutBack(fd, old);
        fail(error);
    }
}

std::optional<std::string> SaveFile::currentContent(std::uint64_t limit) {
    if (mode_ == Mode::Closed) fail(EBADF);
    if (!file_) return std::nullopt;
    if (!readable_) fail(EACCES);
    struct stat info {};
    if (::fstat(file_.get(), &info) != 0) fail(errno);
    if (static_cast<std::uint64_t>(info.st_size) > limit) fail(EFBIG);
    std::string bytes;
    if (const int error = ReadAll(file_.get(), static_cast<std::uint64_t>(info.st_size), bytes);
        error != 0)
        fail(error);
    return bytes;
}

void SaveWholeFile(const std::string& path, std::string_view bytes) {
    SaveFile file;
    file.open(path);
    file.write(bytes);
    file.commit();
}

} // namespace trovik::files
