#pragma once

// Replacing a file's content as a whole: the new bytes are gathered while the
// old file stays as it is, and commit() makes them the file's content. A save
// that fails, or one that is dropped before commit(), leaves the old content.
//
// The file itself is kept, not only its name. A file of the saver's own that
// a rename would leave the same in all but its bytes (files/file_likeness.h)
// is replaced by a new file renamed over it, so that it holds either the old
// or the new bytes whatever happens. Any other file (another user's, one with
// a second name, extended attributes or access lists, one in a folder the
// saver may not write) is written in place; when that fails its old bytes are
// put back.
//
// Symbolic links are followed by the program itself, with the system's rule
// for shared folders (files/save_target.h). Temporary files never outlive a
// save for long (files/save_temp.h).
//
// Failures are std::system_error with the system's error number; the
// programs put them in their own words.

#include "files/save_target.h"
#include "files/save_temp.h"
#include "files/unique_fd.h"

#include <cstdint>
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
    // file could not be opened for writing.
    void open(const std::string& path);
    void write(std::string_view bytes);
    // Makes everything written the file's content, durably.
    void commit();
    // Drops an unfinished save; the file keeps its old content.
    void abandon() noexcept;

    bool isOpen() const { return mode_ != Mode::Closed; }

private:
    enum class Mode { Closed, Create, Replace, InPlace };

    void commitByRename();
    void commitInPlace();
    void flush();
    [[noreturn]] void fail(int error) const;

    Mode mode_ = Mode::Closed;
    SaveTarget target_;
    UniqueFd file_; // the file being replaced, open for writing
    SaveTemp temp_; // the new file, unless written in place
    std::string out_;
    std::uint64_t written_ = 0; // bytes in the new file so far
};

// Writes `bytes` as the whole content of the file at `path`, with the care of
// SaveFile: all of them, or nothing changes.
void SaveWholeFile(const std::string& path, std::string_view bytes);

} // namespace trovik::files
