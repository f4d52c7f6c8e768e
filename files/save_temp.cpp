#include "files/save_temp.h"

#include "files/file_lock.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace trovik::files {

namespace {

constexpr char kPrefix[] = ".trovik-save-";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
constexpr std::size_t kSuffixLength = 10;
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string RandomTempName() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string name = kPrefix;
    for (std::size_t i = 0; i < kSuffixLength; ++i)
        name += kDigits[generator() % 36];
    return name;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in `folder` is still the file open as `fd`.
bool NameIsFile(int folder, const std::string& name, int fd) {
    struct stat named {
    }, open{};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &open) == 0 && SameFile(named, open);
}

std::string ProcPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// An unnamed file gets a name through /proc (linkat with AT_EMPTY_PATH needs
// a privilege that ordinary users lack).
int LinkUnnamed(int fd, int folder, const std::string& name) {
    if (::linkat(AT_FDCWD, ProcPath(fd).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    return errno;
}

bool Unsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Whether `name` is a temporary file's name.
bool IsTempName(const std::string& name) {
    if (name.size() != kPrefixLength + kSuffixLength || !name.starts_with(kPrefix)) return false;
    for (std::size_t i = kPrefixLength; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

} // namespace

int SaveTemp::create(int folder, bool mayName) {
    fd_.reset();
    name_.clear();
    marked_ = false;
    const int unnamedError = [&] {
        UniqueFd unnamed(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
        if (!unnamed) return errno;
        // Without /proc the file could never be named.
        if (::faccessat(AT_FDCWD, ProcPath(unnamed.get()).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0)
            return EOPNOTSUPP;
        // Nobody else can reach the file yet: the lock is had at once.
        if (const int error = LockFile(unnamed.get(), LOCK_EX); error != 0) return error;
        fd_ = std::move(unnamed);
        return 0;
    }();
    if (unnamedError == 0 || !Unsupported(unnamedError)) return unnamedError;
    return mayName ? createNamed(folder) : EPERM;
}

int SaveTemp::createNamed(int folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = RandomTempName();
        UniqueFd named(::openat(folder, name.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!named) {
            if (errno == EEXIST) continue;
            return errno;
        }
        // A cleaner may hold the lock for an instant: it finds no mark yet, and lets go.
        if (const int error = LockFile(named.get(), LOCK_EX); error != 0) {
            if (NameIsFile(folder, name, named.get())) ::unlinkat(folder, name.c_str(), 0);
            return error;
        }
        fd_ = std::move(named);
        name_ = name;
        mark(name);
        return 0;
    }
    return EEXIST;
}

void SaveTemp::mark(const std::string& name) noexcept {
    marked_ = ::fsetxattr(fd_.get(), kTempMark, name.data(), name.size(), 0) == 0;
}

int SaveTemp::giveTempName(int folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = RandomTempName();
        mark(name);
        const int error = LinkUnnamed(fd_.get(), folder, name);
        if (error == EEXIST) continue;
        if (error != 0) return error;
        name_ = name;
        return 0;
    }
    return EEXIST;
}

int SaveTemp::placeAs(int folder, const std::string& name, bool replace) {
    if (!fd_) return EBADF;
    if (name_.empty() && !replace) return LinkUnnamed(fd_.get(), folder, name);
    if (name_.empty()) {
        if (const int error = giveTempName(folder); error != 0) return error;
    }
    int result = 0;
    if (replace) {
        result = ::renameat(folder, name_.c_str(), folder, name.c_str());
    } else {
        result = ::renameat2(folder, name_.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
        // A file system that cannot promise not to replace: the file was not there a moment ago.
        if (result != 0 && errno == EINVAL)
            result = ::renameat(folder, name_.c_str(), folder, name.c_str());
    }
    if (result != 0) return errno;
    name_.clear();
    // In place, the file is no temporary file any more.
    if (marked_ && ::fremovexattr(fd_.get(), kTempMark) == 0) marked_ = false;
    return 0;
}

void SaveTemp::discard(int folder) noexcept {
    if (fd_ && !name_.empty() && NameIsFile(folder, name_, fd_.get()))
        ::unlinkat(folder, name_.c_str(), 0);
    name_.clear();
    fd_.reset();
}

namespace {

// Whether the open file carries the mark that names it `name`.
bool MarkedAs(int fd, const std::string& name) {
    char value[64];
    const ssize_t got = ::fgetxattr(fd, kTempMark, value, sizeof value);
    return got >= 0 && std::string_view(value, static_cast<std::size_t>(got)) == name;
}

void RemoveIfStale(int folder, const std::string& name) {
    // Look before opening: only a plain file of the saver's own is ever opened.
    struct stat named {};
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) return;
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd file(::openat(folder, name.c_str(), O_RDONLY | kFlags));
    if (!file) file.reset(::openat(folder, name.c_str(), O_WRONLY | kFlags));
    if (!file) return;
    struct stat open {};
    if (::fstat(file.get(), &open) != 0 || !SameFile(open, named)) return;
    // A save in progress holds its lock until its file has its place; one
    // that is making its file marks it only once it holds the lock.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 || !MarkedAs(file.get(), name)) return;
    if (NameIsFile(folder, name, file.get())) ::unlinkat(folder, name.c_str(), 0);
}

} // namespace

void RemoveStaleTemps(int folder) noexcept {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (IsTempName(name)) RemoveIfStale(folder, name);
    }
    ::closedir(entries);
}

} // namespace trovik::files
