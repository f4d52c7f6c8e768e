#pragma once

// The command line of trovik-level: arguments in, exit status out.

#include "leveltool/commands.h"
#include "leveltool/program_folder.h"

#include <string>
#include <vector>

namespace trovik::leveltool {

inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;

// Runs the command that `arguments` (without the program name) give.
// `out` takes what goes to the standard output (--help, --version, and the
// file of -o -); everything else goes to `messages`.
// `search` finds the default program folder.
int Run(const std::vector<std::string>& arguments, std::string& out, Messages& messages,
        const FolderSearch& search);

} // namespace trovik::leveltool
