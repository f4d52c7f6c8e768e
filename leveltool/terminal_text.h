#pragma once

// What the tool prints reaches a terminal, which obeys control characters:
// a file name or a level field could retitle or clear it. Every message is
// shown through this first.

#include <string>
#include <string_view>

namespace trovik::leveltool {

// `text` with each control character (C0, DEL and C1, NUL among them) and
// each byte that is not part of valid UTF-8 written as \xNN, byte by byte,
// as a shell's $'...' writes them. Other characters, a backslash among
// them, are kept as they are.
std::string EscapedForTerminal(std::string_view text);

// True when `text` is UTF-8 throughout.
bool IsUtf8(std::string_view text);

} // namespace trovik::leveltool
