#pragma once

// Writing a whole buffer to a pipe, a device or a file where it stands.

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <unistd.h>

namespace trovik::files {

// Writes all of `bytes` to `fd`, through short writes and interruptions: 0,
// or the error number. A write that takes nothing fails with EIO rather than
// being tried for ever.
inline int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return errno;
        if (wrote == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return 0;
}

} // namespace trovik::files
