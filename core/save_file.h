#pragma once

// Replacing a file's content as a whole: the new bytes are gathered while the
// old file stays as it is, and commit() makes them the file's content. A save
// that fails, or one that is dropped before commit(), leaves the old content.
//
// The file itself is kept, not only its name. A file of the saver's own that
// a rename would leave the same in all but its bytes (core/file_likeness.h)
// is replaced by a new file renamed over it, so that it holds either the old
// or the new bytes whatever happens. Any other file (another user's, one with
// a second name, extended attributes or access lists, one in a folder the
// saver may not write) is written in place; when that fails its old bytes are
// put back.
//
// Symbolic links are followed by the program itself, with the system's rule
// for shared folders (core/save_target.h). Temporary files never outlive a
// save for long (core/save_temp.h).
//
// The level writer uses it through TextFile; any other whole-file output
// (pictures, exported maps) uses it directly.

#include "core/save_target.h"
#include "core/save_temp.h"
#include "core/text.h"
#include "core/unique_fd.h"

#include <string>
#include <string_view>

namespace trovik {

class SaveFile {
public:
    SaveFile() = default;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;
    ~SaveFile(); // an uncommitted save changes nothing

    // Prepares to replace the file at `nativePath` (its UTF-8 bytes), or to
    // make it. `shownPath` is the path as the user gave it, for the messages.
    // Fails, with the editor's file messages, where the file could not be
    // opened for writing.
    void open(const std::string& nativePath, const Text& shownPath);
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

    Text shownPath_;
    Mode mode_ = Mode::Closed;
    SaveTarget target_;
    UniqueFd file_; // the file being replaced, open for writing
    SaveTemp temp_; // the new file, unless written in place
    std::string out_;
};

// Writes `bytes` as the whole content of the file at `path`, with the care of
// SaveFile: all of them, or nothing changes.
void SaveWholeFile(const Text& path, std::string_view bytes);

} // namespace trovik
