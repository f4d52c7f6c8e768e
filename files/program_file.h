#pragma once

// Where the running program's file lies.

#include <string>

namespace trovik::files {

// The full path of the running program file, as the system reports it; ""
// where the system cannot tell.
std::string RunningProgramFile();

} // namespace trovik::files
