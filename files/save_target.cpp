#include "files/save_target.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace trovik::files {

namespace {

constexpr int kMaxLinks = 40; // as the system allows

// The names of a path, in order; empty names (doubled or trailing slashes) dropped.
void PushNames(const std::string& path, std::deque<std::string>& names) {
    std::deque<std::string> parsed;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) parsed.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    names.insert(names.begin(), parsed.begin(), parsed.end());
}

// The system's protected-links rule: a link in a sticky, world-writable folder
// is followed only by its owner, or when the folder's owner made it.
bool MayFollow(const struct stat& folder, const struct stat& link) {
    if (link.st_uid == ::geteuid()) return true;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return link.st_uid == folder.st_uid;
}

int ReadLink(int link, std::string& target) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t got = ::readlinkat(link, "", buffer.data(), buffer.size());
    if (got < 0) return errno;
    if (static_cast<std::size_t>(got) >= buffer.size()) return ENAMETOOLONG;
    target.assign(buffer.data(), static_cast<std::size_t>(got));
    return 0;
}

UniqueFd OpenFolder(int at, const char* name) {
    return UniqueFd(::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

int FindSaveTarget(const std::string& path, SaveTarget& target) {
    if (path.empty()) return ENOENT;
    UniqueFd folder = OpenFolder(AT_FDCWD, path.starts_with('/') ? "/" : ".");
    if (!folder) return errno;
    std::string folderPath = path.starts_with('/') ? "/" : "";
    std::deque<std::string> names;
    PushNames(path, names);
    // A path ending in a slash, or in "." or "..", names a folder.
    bool folderOnly = path.ends_with('/');
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        const bool last = names.empty();
        if (last && (folderOnly || name == "." || name == "..")) return EISDIR;

        // Open the name itself, never what it points to: a link is looked at first.
        UniqueFd entry(::openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry) {
            if (errno == ENOENT && last) {
                target.folder = std::move(folder);
                target.name = name;
                target.exists = false;
                target.folderPath = std::move(folderPath);
                return 0;
            }
            return errno == ENOENT ? ENOTDIR : errno;
        }
        struct stat info {};
        if (::fstat(entry.get(), &info) != 0) return errno;

        if (S_ISLNK(info.st_mode)) {
            struct stat folderInfo {};
            if (::fstat(folder.get(), &folderInfo) != 0) return errno;
            if (!MayFollow(folderInfo, info)) return EACCES;
            if (++links > kMaxLinks) return ELOOP;
            std::string linkTarget;
            if (const int error = ReadLink(entry.get(), linkTarget); error != 0) return error;
            if (linkTarget.empty()) return ENOENT;
            // The link's own trailing slash, when it is the last name, still asks for a folder.
            if (last && linkTarget.ends_with('/')) folderOnly = true;
            PushNames(linkTarget, names);
            if (linkTarget.starts_with('/')) {
                folder = OpenFolder(AT_FDCWD, "/");
                if (!folder) return errno;
                folderPath = "/";
            }
            // A link to "/" alone leaves no name: the path names a folder.
            if (names.empty()) return EISDIR;
            continue;
        }
        if (last) {
            if (S_ISDIR(info.st_mode)) return EISDIR;
            target.folder = std::move(folder);
            target.name = name;
            target.exists = true;
            target.info = info;
            target.folderPath = std::move(folderPath);
            return 0;
        }
        if (!S_ISDIR(info.st_mode)) return ENOTDIR;
        folder = std::move(entry);
        folderPath += name + "/";
    }
    return EISDIR; // only "/" and the like get here
}

int FindSaveLanding(const std::string& path, SaveLanding& landing) {
    SaveTarget target;
    if (const int error = FindSaveTarget(path, target); error != 0) return error;
    struct stat folder {};
    if (::fstat(target.folder.get(), &folder) != 0) return errno;
    landing = {folder.st_dev, folder.st_ino, target.name, target.folderPath + target.name};
    return 0;
}

} // namespace trovik::files
