#pragma once

// The new content of a file, written beside it before it takes the file's
// place.
//
// Where the file system allows, the temporary file has no name until its
// content is complete and synced: a save killed before that leaves nothing.
// It then gets a name starting with ".trovik-save-" for the instant before it
// is renamed over the old file (for a new file it takes the file's name at
// once). Elsewhere it is named from the start.
//
// A temporary file is locked (flock) by its saver for as long as it lives, so
// the names that earlier saves left behind, after a kill or a power cut, are
// known by a lock that anyone can take. RemoveStaleTemps removes those, and
// only those, at each save into the folder: another editor's save in progress
// keeps its file.

#include "files/unique_fd.h"

#include <string>

namespace trovik::files {

class SaveTemp {
public:
    // Makes the file in `folder` (a descriptor of the folder), with the usual
    // permissions of a new file. Returns 0 or the system's error.
    int create(int folder);

    int fd() const { return fd_.get(); }
    explicit operator bool() const { return static_cast<bool>(fd_); }

    // Gives the file `name` in `folder`: in place of the file of that name
    // when `replace`, otherwise only while there is none (EEXIST). The lock
    // stays until close().
    int placeAs(int folder, const std::string& name, bool replace);

    // Drops the file and any name it still has in `folder`.
    void discard(int folder) noexcept;
    // Releases the file once it has taken its place.
    void close() noexcept { fd_.reset(); }

private:
    int createNamed(int folder);
    int giveTempName(int folder);

    UniqueFd fd_;
    std::string name_; // the temporary name, while the file has one
};

// Removes from `folder` the temporary files of the saver's own that no save
// holds any more. Best effort: whatever stands in the way is left for the
// next save.
void RemoveStaleTemps(int folder) noexcept;

// Whether `name` is a temporary file's name.
bool IsTempName(const std::string& name);

} // namespace trovik::files
