/*
 * FileReader opens a path only when fstat shows a plain file, takes a shared lock, reopens while a
 * save has put a new file under the name, and refuses one already over the limit. Every read()
 * adds to a running count checked against that limit; readRest() and ReadWholeFile build on it.
 */
#include "files/read_file.h"

#include "files/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace trovik::files {

namespace {

// Saves that keep putting new files under the name are followed this many times.
constexpr int kMaxReopenings = 100;

[[noreturn]] void Fail(int error) {
    throw std::system_error(error, std::generic_category());
}

} // namespace

void FileReader::open(const std::string& path, std::size_t limit) {
    close();
    for (int attempt = 0;; ++attempt) {
        // Non-blocking, so that a named pipe cannot stall the reader before fstat refuses it.
        UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!file) Fail(errno);
        struct stat info {};
        if (::fstat(file.get(), &info) != 0) Fail(errno);
        if (S_ISDIR(info.st_mode)) Fail(EISDIR);
        if (!S_ISREG(info.st_mode)) Fail(EACCES);
        if (const int error = LockFile(file.get(), LOCK_SH); error != 0) Fail(error);
        // A save that held the file may have put a new one under the name: that one is read.
        struct stat named {};
        // Once kMaxReopenings is reached, or when the name is gone, the file already held is read
        // even if the name has moved on.
        if (attempt < kMaxReopenings && ::stat(path.c_str(), &named) == 0 &&
            (named.st_dev != info.st_dev || named.st_ino != info.st_ino))
            continue;
        // The size is taken again after the lock, since a save in place may have changed the file
        // while this reader waited.
        if (::fstat(file.get(), &info) != 0) Fail(errno);
        if (static_cast<std::uintmax_t>(info.st_size) > limit) Fail(EFBIG);
        fd_ = std::move(file);
        break;
    }
    limit_ = limit;
    readSoFar_ = 0;
}

void FileReader::adopt(int fd, std::size_t limit) {
    close();
    fd_.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!fd_) Fail(errno);
    limit_ = limit;
    readSoFar_ = 0;
}

std::size_t FileReader::read(char* buffer, std::size_t size) {
    if (!fd_) Fail(EBADF);
    ssize_t got = 0;
    do {
        got = ::read(fd_.get(), buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) Fail(errno);
    readSoFar_ += static_cast<std::size_t>(got);
    // Checked after the read, so a file with no reported size still fails: with a limit of 10,
    // reads of 8 then 4 bytes fail on the second.
    if (readSoFar_ > limit_) Fail(EFBIG);
    return static_cast<std::size_t>(got);
}

void FileReader::readRest(std::string& bytes) {
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        const std::size_t start = bytes.size();
        bytes.resize(start + kChunk);
        const std::size_t got = read(bytes.data() + start, kChunk);
        // The string shrinks back to what was read, so a read of 100 bytes leaves it only 100
        // longer; a read of 0 ends the loop.
        bytes.resize(start + got);
        if (got == 0) return;
    }
}

void FileReader::close() {
    if (!fd_) return;
    const int fd = fd_.release();
    if (::close(fd) != 0 && errno != EINTR) Fail(errno);
}

std::string ReadWholeFile(const std::string& path, std::size_t limit) {
    FileReader reader;
    reader.open(path, limit);
    std::string bytes;
    reader.readRest(bytes);
    reader.close();
    return bytes;
}

} // namespace trovik::files
