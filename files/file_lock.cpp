#include "files/file_lock.h"

#include <cerrno>
#include <ctime>
#include <sys/file.h>

namespace trovik::files {

namespace {

// flock cannot wait for a time: it is asked again after each pause.
constexpr int kAttempts = 30000;
constexpr timespec kPause{0, 1'000'000};

} // namespace

int LockFile(int fd, int operation) {
    for (int attempt = 0;; ++attempt) {
        if (::flock(fd, operation | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP) return 0;
        if (errno != EWOULDBLOCK) return errno;
        if (attempt == kAttempts) return EBUSY;
        // An interrupted pause only makes the wait shorter.
        (void)::nanosleep(&kPause, nullptr);
    }
}

} // namespace trovik::files
