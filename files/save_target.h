#pragma once

// Where a save lands. The path is followed one name at a time, symbolic links
// included, by the program itself rather than by the system, so that the
// system's rule against links planted in shared folders holds whatever the
// machine's settings: in a sticky, world-writable folder (such as /tmp) a
// link is followed only when it belongs to the saver or to the folder's owner.

#include "files/unique_fd.h"

#include <string>
#include <sys/stat.h>

namespace trovik::files {

struct SaveTarget {
    UniqueFd folder;  // the folder that holds the file, opened for lookups only
    std::string name; // the file's name in it: one name, never "." or ".."
    bool exists = false;
    struct stat info {};    // the file's own status when it exists (never a link)
    std::string folderPath; // a path to the folder, with its final "/" ("" for the current one)
};

// Follows `path` to the file it names, or would name once made. Returns 0, or
// the system error that a save should report:
//  - ENOTDIR when a folder on the way is missing or is no folder;
//  - EACCES for a link the rule above refuses, or a folder that may not be searched;
//  - EISDIR when the path names a folder;
//  - ELOOP after 40 links;
//  - ENOENT for an empty path.
int FindSaveTarget(const std::string& path, SaveTarget& target);

// Where a save of `path` would land, found as FindSaveTarget finds it and
// without changing anything: the folder, known by its device and inode, and
// the name in it; two paths land on the same file when those are the same,
// whether the file exists yet or not. `path` leads there with no link at its
// end, for files that must go beside it.
struct SaveLanding {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    std::string path;
    bool sameFile(const SaveLanding& other) const {
        return device == other.device && inode == other.inode && name == other.name;
    }
};
int FindSaveLanding(const std::string& path, SaveLanding& landing);

} // namespace trovik::files
