#pragma once

// Reading a plain file, bounded. Only a regular file is read: a folder, a
// pipe or a device could stall a reader or never end. A file larger than the
// reader's limit is refused before a byte of it is read; one that grows past
// it while read, or that reports no size (some files under /proc), fails
// once the limit is passed.
//
// A reading waits for a save of the file under way (files/file_lock.h) and
// reads what it left: the new file, where the save put one under the name.
//
// Failures are std::system_error with the system's error number: EISDIR for a
// folder, EACCES for any other file that is not plain, EFBIG past the limit,
// EBUSY where a save held the file for 30 seconds.

#include "files/unique_fd.h"

#include <cstddef>
#include <string>

namespace trovik::files {

class FileReader {
public:
    // Opens the file at `path` for reading at most `limit` bytes.
    void open(const std::string& path, std::size_t limit);
    // Reads from a descriptor already open, such as the standard input; any
    // kind of file, since the caller chose it. The reader reads through a
    // copy of it: the descriptor itself stays the caller's.
    void adopt(int fd, std::size_t limit);

    // Up to `size` bytes into `buffer`; 0 at the end of the file.
    std::size_t read(char* buffer, std::size_t size);
    // Everything that is left, appended to `bytes`.
    void readRest(std::string& bytes);

    void close();

private:
    UniqueFd fd_;
    std::size_t limit_ = 0;
    std::size_t readSoFar_ = 0;
};

// The whole content of the plain file at `path`, of at most `limit` bytes.
std::string ReadWholeFile(const std::string& path, std::size_t limit);

} // namespace trovik::files
