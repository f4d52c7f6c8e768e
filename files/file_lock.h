#pragma once

// Saves and readings of one file keep apart through a lock on the file
// itself (flock): a save holds it exclusively from the moment it opens the
// file until its new bytes are the file's, a reading holds it shared while it
// reads. A save that renames a new file over the old one holds the new file's
// lock too, from the moment it makes it: whoever waited for the old file then
// finds another file under the name, and looks again.
//
// The lock binds only the programs that take it, this one's; it is released
// by the system when its holder ends, killed or not. Where the file system
// has no locks (some network file systems), saves and readings go on without.

namespace trovik::files {

// Takes the lock of the open file `fd`, exclusive or shared (LOCK_EX,
// LOCK_SH), waiting while another holds it. Returns 0, or EBUSY when it was
// still held after 30 seconds: a program stopped in the middle of a save.
int LockFile(int fd, int operation);

} // namespace trovik::files
