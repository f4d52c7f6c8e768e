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
    struct stat info {}; // the file's own status when it exists (never a link)
};

// Follows `path` to the file it names, or would name once made. Returns 0, or
// the system error that a save should report:
//  - ENOTDIR when a folder on the way is missing or is no folder;
//  - EACCES for a link the rule above refuses, or a folder that may not be searched;
//  - EISDIR when the path names a folder;
//  - ELOOP after 40 links;
//  - ENOENT for an empty path.
int FindSaveTarget(const std::string& path, SaveTarget& target);

} // namespace trovik::files
