#pragma once

// Small path rules shared by the file readers and the save path.

#include <string>

namespace trovik {

// The folder part of a native path: "." for a bare name, "/" for a name in the root.
inline std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace trovik
