#pragma once

// Replacing a file's content as a whole: the new bytes are gathered while the
// old file stays as it is, and commit() makes them the file's content. A save
// that fails, or one that is dropped before commit(), leaves the old content.
//
// The file itself is kept, not only its name. A file of the saver's own that
// a rename would leave the same in all but its bytes (files/file_likeness.h)
// is replaced by a new file renamed over it, so that it holds either the old
// or the new bytes whatever happens; its permissions are set again after the
// last write, which clears the set-id bits. Any other file (another user's,
// one with a second name, extended attributes or access lists, one in a
// folder the saver may not write or whose names cannot be replaced, such as
// an append-only one) is written in place; when that fails its old bytes are
// put back. Writing in place is refused, untouched, where the file-size limit
// (RLIMIT_FSIZE) would stop the new bytes or the put-back halfway.
//
// Two saves of one file at once (two editors, or the editor and the level
// tool) follow each other: open() takes the file's lock (files/file_lock.h)
// and holds it until commit() or abandon(), so the file holds one save's
// bytes whole, then the other's, and both succeed. A save that waited for a
// lock while another renamed its new file over the old one finds the new file
// under the name, and takes that one's lock instead. A new file has nothing
// to lock yet: of two saves making it, the one that names it last finds the
// other's file there, takes its lock, and replaces it as it would have an old
// file. So the save that ends last wins, and a reading (files/read_file.h)
// sees one whole save.
//
// Symbolic links are followed by the program itself, with the system's rule
// for shared folders (files/save_target.h). Temporary files never outlive a
// save for long (files/save_temp.h).
//
// Failures are std::system_error with the system's error number; the
// programs put them in their own words. A failed step drops the save.

#include "files/save_target.h"
#include "files/save_temp.h"
#include "files/unique_fd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace trovik::files {

class SaveFile {
public:
    SaveFile() = default;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;
    ~SaveFile(); // an uncommitted save changes nothing

    // Prepares to replace the file at `path`, or to make it. Fails where the
    // file could not be opened for writing, or with EBUSY where another save
    // held it for 30 seconds.
    void open(const std::string& path);
    void write(std::string_view bytes);
    // The file's content as it stands, read under this save's hold on it, so
    // that no other save changes it meanwhile: nothing when there is no file
    // yet. Fails (EACCES) where the saver may not read it, EFBIG past `limit`.
    std::optional<std::string> currentContent(std::uint64_t limit);
    // Makes everything written the file's content, durably.
    void commit();
    // Drops an unfinished save; the file keeps its old content.
    void abandon() noexcept;

private:
    enum class Mode { Closed, Create, Replace, InPlace };

    void findAndLock(const std::string& path);
    bool openAndLock();
    void choose();
    void commitNew();
    void commitOverAppeared();
    void commitReplacement();
    void commitInPlace(const std::string& bytes);
    void flush();
    [[noreturn]] void fail(int error) const;

    Mode mode_ = Mode::Closed;
    SaveTarget target_;
    UniqueFd file_; // the file being replaced, open for writing, locked
    bool readable_ = false;
    SaveTemp temp_; // the new file, unless written in place
    std::string out_;
    std::uint64_t written_ = 0; // bytes in the new file so far
};

// Writes `bytes` as the whole content of the file at `path`, with the care of
// SaveFile: all of them, or nothing changes.
void SaveWholeFile(const std::string& path, std::string_view bytes);

} // namespace trovik::files
