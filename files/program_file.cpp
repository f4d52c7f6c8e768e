/*
 * Reads where /proc/self/exe points.
 */
#include "files/program_file.h"

#include <climits>
#include <unistd.h>

namespace trovik::files {

std::string RunningProgramFile() {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (got < 0) return {};
        // readlink cuts a longer path short without saying so, so only a result shorter than the
        // buffer is whole; otherwise the buffer doubles.
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace trovik::files
