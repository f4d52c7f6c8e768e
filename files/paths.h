#pragma once

// A path split into its folder and its last name, for the system's paths
// (bytes) and for paths held as 16-bit text alike.

#include <string>
#include <string_view>
#include <utility>

namespace trovik::files {

// The part of `path` up to and including its last "/" ("" when there is
// none), and the name after it: "a/b.lvl" gives "a/" and "b.lvl", "/b" gives
// "/" and "b", "b" gives "" and "b", "a/" gives "a/" and "".
template <class Char>
std::pair<std::basic_string_view<Char>, std::basic_string_view<Char>>
SplitPath(std::basic_string_view<Char> path) {
    const auto slash = path.find_last_of(Char('/'));
    const std::size_t split = slash == std::basic_string_view<Char>::npos ? 0 : slash + 1;
    return {path.substr(0, split), path.substr(split)};
}

// The folder that holds the name `path` ends in, to open or look at: "a/b.lvl"
// gives "a", "/b" gives "/", and a bare name ".".
inline std::string FolderOf(std::string_view path) {
    std::string_view head = SplitPath(path).first;
    if (head.empty()) return ".";
    if (head.size() > 1) head.remove_suffix(1);
    return std::string(head);
}

} // namespace trovik::files
