#pragma once

// Which program folder the tool reads when none is given.

#include <string>

namespace trovik::leveltool {

struct FolderSearch {
    const char* xdgDataHome = nullptr; // $XDG_DATA_HOME, or null when unset
    const char* home = nullptr;        // $HOME, or null when unset
    std::string toolBinary;            // the real path of the running trovik-level
};

// In this order, the first that applies:
// - the user's program folder that the installed launcher makes,
//   $XDG_DATA_HOME/trovik (only for an absolute XDG_DATA_HOME) or else
//   $HOME/.local/share/trovik, when it holds a Trovik.ini;
// - the installed program folder, <prefix>/lib/trovik beside
//   <prefix>/bin/trovik-level, when it holds a Trovik.ini;
// - the folder of the trovik-level binary itself, as in a build folder.
std::string DefaultProgramFolder(const FolderSearch& search);

// The search as this process sees it: its environment and its binary.
FolderSearch ThisProcess();

} // namespace trovik::leveltool
