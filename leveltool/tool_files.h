#pragma once

// The files a command names, as a Unix tool takes them: "-" for the standard
// input or output, outputs that are pipes or devices, no output that is also
// an input, and export's two files that change together or not at all.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace trovik::leveltool {

// "-" names the standard input as an input and the standard output as -o.
inline constexpr std::string_view kStandardStream = "-";
// How messages name the standard input.
inline constexpr std::string_view kStandardInputName = "(standard input)";

// `file` as messages name it.
std::string ShownInputName(const std::string& file);

// The standard input, read to its end, of at most `limit` bytes. Raises
// std::system_error (EFBIG past the limit).
std::string ReadStandardInput(std::size_t limit);

// Whether the output `path` is the standard output: "-", or the plain file
// the standard output writes to (-o /dev/stdout > FILE), which is then not
// replaced but written through it, so that an appending one stays so.
bool IsStandardOutput(const std::string& path);

// Writes `bytes` where the output `path` says:
// - the standard output (IsStandardOutput): appended to `standardOutput`,
//   which the program writes once the command has done its work;
// - a pipe, a device or a socket (/dev/stdout, /dev/null), which cannot be
//   replaced: written to as it is, once every byte is ready;
// - otherwise the file, replaced whole or not at all.
// Raises ToolError.
void WriteOutput(const std::string& path, std::string_view bytes, std::string& standardOutput);

// Writes a map and the picture it names as one change: the picture first, so
// that the map never names a picture that is not there; if the map cannot be
// written, the picture is put back as it was (or removed when it was not
// there). Raises ToolError.
void WriteMapAndPicture(const std::string& mapPath, std::string_view map,
                        const std::string& picturePath, std::string_view picture);

// Whether `path`, links followed, is a file that can be neither replaced nor
// written beside: anything there but a plain file or a folder.
bool IsStream(const std::string& path);

// A plain file, known by its device and inode whatever name or link leads to it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The plain file that `path` names ("-": the standard input or, for an
// output, the standard output), links followed; nothing for any other kind
// of file or where there is none.
std::optional<FileIdentity> InputIdentity(const std::string& path);
std::optional<FileIdentity> OutputIdentity(const std::string& path);

// Every name ending in ".lvl" below `folder` that is not a folder nor a link
// to one, in the byte order of their paths. Hidden names (".name") are
// passed by, as the shell's "*" does. Links to folders are not followed, so
// that a loop of links cannot hold the walk. `unreadable` gets
// each folder that could not be read, with the system's error.
struct FolderFault {
    std::string folder;
    int error = 0;
};
std::vector<std::string> LevelsBelow(const std::string& folder,
                                     std::vector<FolderFault>& unreadable);

} // namespace trovik::leveltool
