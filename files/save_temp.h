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
// What a killed save leaves is known by a mark, not by its name: while it has
// a temporary name, the file carries an extended attribute (kTempMark) whose
// value is that very name, put there by its saver while it held the file's
// lock (flock), which it keeps for as long as the file lives. A leftover is a
// plain file of the saver's own with a temporary name, the mark naming it,
// and no lock: RemoveStaleTemps removes those, and only those, at each save
// into the folder. A user's file never has the mark (a copy of a leftover
// that kept it has another name than the one it holds), and another save in
// progress holds its lock.
// Where the file system has no extended attributes, nothing is ever removed.
//
// The mark goes once the file has its place; a kill in that instant leaves it
// on the saved file, where it does no harm and the next save drops it.

#include "files/unique_fd.h"

#include <string>

namespace trovik::files {

// The extended attribute that marks a temporary file.
inline constexpr char kTempMark[] = "user.trovik.save";

class SaveTemp {
public:
    // Makes the file in `folder` (a descriptor of the folder), with the usual
    // permissions of a new file, open for reading and writing. Unless
    // `mayName`, only a file without a name is made (EPERM where none can be):
    // in a folder whose names cannot be removed, a temporary name would stay.
    // Returns 0 or the system's error.
    int create(int folder, bool mayName = true);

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
    void mark(const std::string& name) noexcept;

    UniqueFd fd_;
    std::string name_; // the temporary name, while the file has one
    bool marked_ = false;
};

// Removes from `folder` the files that saves of the saver's own left behind,
// as told above. Best effort: whatever stands in the way is left for the next
// save.
void RemoveStaleTemps(int folder) noexcept;

} // namespace trovik::files
