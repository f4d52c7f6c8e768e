#pragma once

// Whether a new file, renamed over an old one, would leave the same file as
// before in all but its bytes: the same owner, group, permissions, extended
// attributes (access lists among them) and file flags, no other name for the
// old file that would keep the old bytes, no mount on it, and a folder that
// lets a name be replaced.

#include <sys/stat.h>

namespace trovik::files {

// Gives `fresh` the owner, group and permissions of the file described by
// `old`, as far as the system lets the saver.
void TakeOwnerAndMode(int fresh, const struct stat& old) noexcept;

// Gives the file open as `fd` the permissions of `old` again. A write by
// anyone but the superuser clears the set-user-ID and set-group-ID bits, so
// this comes after the last write. Returns 0 or the system's error; EPERM
// where the system did not keep them all.
int RestoreMode(int fd, const struct stat& old);

// Whether no file in `folder` can be removed or replaced by another
// (append-only or immutable, chattr +a / +i), judged without reading it.
bool FolderForbidsReplacing(int folder);

// True when `fresh` could take `old`'s place as described above, judged
// conservatively: anything that cannot be read or compared counts as a difference.
bool SameButForBytes(int old, int fresh);

} // namespace trovik::files
