#include "files/file_likeness.h"

#include "files/save_temp.h"
#include "files/unique_fd.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace trovik::files {

namespace {

using Attributes = std::map<std::string, std::string>;

// Every extended attribute the saver can see, by name; nullopt when one cannot be read.
std::optional<Attributes> ExtendedAttributes(int fd) {
    const ssize_t listed = ::flistxattr(fd, nullptr, 0);
    if (listed < 0) return errno == EOPNOTSUPP ? std::optional(Attributes{}) : std::nullopt;
    std::string names(static_cast<std::size_t>(listed), '\0');
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got < 0) return std::nullopt;
    names.resize(static_cast<std::size_t>(got));
    Attributes attributes;
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t end = names.find('\0', at);
        if (end == std::string::npos) return std::nullopt;
        const std::string name = names.substr(at, end - at);
        at = end + 1;
        // A temporary file's mark is no part of the file (files/save_temp.h).
        if (name == kTempMark) continue;
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return std::nullopt;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t read = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (read != size) return std::nullopt;
        attributes.emplace(name, std::move(value));
    }
    return attributes;
}

// The file's flags (append-only, no-dump, ...); nullopt where the file system has none.
std::optional<int> Flags(int fd) {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return std::nullopt;
    return flags;
}

bool IsMountPoint(int fd) {
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &info) != 0) return true;
    return (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

} // namespace

bool FolderForbidsReplacing(int folder) {
    struct statx info {};
    constexpr std::uint64_t kFlags = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    // statx needs no right to read the folder.
    if (::statx(folder, "", AT_EMPTY_PATH, 0, &info) == 0 &&
        (info.stx_attributes_mask & kFlags) == kFlags)
        return (info.stx_attributes & kFlags) != 0;
    const UniqueFd readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto flags = readable ? Flags(readable.get()) : std::nullopt;
    return flags && (*flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

int RestoreMode(int fd, const struct stat& old) {
    const mode_t mode = old.st_mode & 07777;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    if ((info.st_mode & 07777) == mode) return 0;
    if (::fchmod(fd, mode) != 0) return errno;
    if (::fstat(fd, &info) != 0) return errno;
    // The system drops a set-group-ID bit that the saver may not set (a group
    // it is not in), as it dropped it at the write: that one is not the
    // saver's to keep, and the save goes on without it.
    constexpr mode_t kSetIds = S_ISUID | S_ISGID;
    return (info.st_mode & 07777 & ~kSetIds) == (mode & ~kSetIds) ? 0 : EPERM;
}

void TakeOwnerAndMode(int fresh, const struct stat& old) noexcept {
    struct stat info {};
    if (::fstat(fresh, &info) != 0) return;
    // Only the superuser may give a file away, and a group only to its members;
    // where the system refuses, the comparison finds the difference and the
    // new file is not used.
    if ((info.st_uid != old.st_uid || info.st_gid != old.st_gid) &&
        ::fchown(fresh, old.st_uid, old.st_gid) != 0)
        return;
    // After the owner, since a change of owner clears the set-id bits.
    (void)::fchmod(fresh, old.st_mode & 07777);
}

bool SameButForBytes(int old, int fresh) {
    struct stat a {
    }, b{};
    if (::fstat(old, &a) != 0 || ::fstat(fresh, &b) != 0) return false;
    if (!S_ISREG(a.st_mode) || a.st_nlink != 1 || a.st_dev != b.st_dev) return false;
    if (a.st_uid != b.st_uid || a.st_gid != b.st_gid || (a.st_mode & 07777) != (b.st_mode & 07777))
        return false;
    if (Flags(old) != Flags(fresh) || IsMountPoint(old)) return false;
    const auto oldAttributes = ExtendedAttributes(old);
    const auto freshAttributes = ExtendedAttributes(fresh);
    return oldAttributes && freshAttributes && *oldAttributes == *freshAttributes;
}

} // namespace trovik::files
