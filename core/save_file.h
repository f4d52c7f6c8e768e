#pragma once

// Replacing a file's content as a whole: the new bytes are gathered while the
// old file stays as it is, and commit() makes them the file's content. A save
// that fails, or one that is dropped before commit(), leaves the old content.
//
// The level writer uses it through TextFile; any other whole-file output
// (pictures, exported maps) uses it directly.

#include "core/text.h"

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

    bool isOpen() const { return fd_ >= 0; }

private:
    void flush();
    [[noreturn]] void fail(int error) const;

    Text shownPath_;
    std::string targetPath_;
    std::string tempPath_;
    std::string out_;
    int fd_ = -1;
};

// Writes `bytes` as the whole content of the file at `path`, with the care of
// SaveFile: all of them, or nothing changes.
void SaveWholeFile(const Text& path, std::string_view bytes);

} // namespace trovik
