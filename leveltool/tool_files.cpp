#include "leveltool/tool_files.h"

#include "core/failure/failure.h"
#include "files/paths.h"
#include "files/read_file.h"
#include "files/save_file.h"
#include "files/save_target.h"
#include "files/unique_fd.h"
#include "files/write_all.h"
#include "leveltool/tool_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fts.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace trovik::leveltool {

namespace {

// A picture kept to be put back is read whole: far more than any tileset.
constexpr std::size_t kMaxKeptSize = 64 * 1024 * 1024;

std::string CannotWrite(const std::string& path, int error) {
    return "cannot write " + path + ": " +
           ToUtf8(MessageBoxText(FileFailure(error, FromUtf8(path)).message()));
}

// A file replaced whole or left as it was.
class Output {
public:
    explicit Output(const std::string& path) : path_(path) {
        guarded([&] { file_.open(path); });
    }
    void write(std::string_view bytes) {
        guarded([&] { file_.write(bytes); });
    }
    void commit() {
        guarded([&] { file_.commit(); });
    }
    // The file's content before this output replaces it; `why` ends the
    // message where it cannot be read.
    std::optional<std::string> currentContent(std::uint64_t limit, const std::string& why) {
        try {
            return file_.currentContent(limit);
        } catch (const std::system_error& error) {
            throw ToolError(CannotWrite(path_, error.code().value()) + why);
        }
    }

private:
    template <class Step> void guarded(Step step) {
        try {
            step();
        } catch (const std::system_error& error) {
            throw ToolError(CannotWrite(path_, error.code().value()));
        }
    }
    std::string path_;
    files::SaveFile file_;
};

void WriteStream(const std::string& path, std::string_view bytes) {
    const files::UniqueFd stream(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!stream) throw ToolError(CannotWrite(path, errno));
    if (const int error = files::WriteAll(stream.get(), bytes); error != 0)
        throw ToolError(CannotWrite(path, error));
}

std::optional<FileIdentity> PlainFile(int status, const struct stat& info) {
    if (status != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

std::optional<FileIdentity> Identity(const std::string& path, int standardFd) {
    struct stat info {};
    if (path == kStandardStream) return PlainFile(::fstat(standardFd, &info), info);
    return PlainFile(::stat(path.c_str(), &info), info);
}

} // namespace

std::string ShownInputName(const std::string& file) {
    return file == kStandardStream ? std::string(kStandardInputName) : file;
}

std::string ReadStandardInput(std::size_t limit) {
    files::FileReader reader;
    reader.adopt(STDIN_FILENO, limit);
    std::string bytes;
    reader.readRest(bytes);
    return bytes;
}

bool IsStandardOutput(const std::string& path) {
    if (path == kStandardStream) return true;
    const std::optional<FileIdentity> file = OutputIdentity(path);
    return file && file == OutputIdentity(std::string(kStandardStream));
}

void WriteOutput(const std::string& path, std::string_view bytes, std::string& standardOutput) {
    if (IsStandardOutput(path)) {
        standardOutput.append(bytes);
        return;
    }
    // The save keeps a file by replacing it, which a pipe or a device cannot
    // be; it follows links by itself, and /dev/stdout leads through one
    // (/proc/self/fd/1) whose text is no path.
    if (IsStream(path)) return WriteStream(path, bytes);
    Output output(path);
    output.write(bytes);
    output.commit();
}

void WriteMapAndPicture(const std::string& mapPath, std::string_view map,
                        const std::string& picturePath, std::string_view picture) {
    Output pictureFile(picturePath);
    pictureFile.write(picture);
    // What the picture holds now, to put back should the map fail, read while
    // its save holds it, so that no other save's picture is put back instead.
    const std::optional<std::string> old = pictureFile.currentContent(
        kMaxKeptSize, " (its old content cannot be read to be kept until the map is written)");
    Output mapFile(mapPath);
    mapFile.write(map);
    pictureFile.commit();
    try {
        mapFile.commit();
    } catch (const ToolError& failure) {
        // A save can fail after its file took the new bytes (the folder's
        // sync): then the map names the new picture, which stays.
        std::string now;
        try {
            now = files::ReadWholeFile(mapPath, map.size());
        } catch (const std::system_error&) {
            // Not the new map, then: the picture goes back below.
        }
        if (now == map) throw;
        std::string undone;
        if (old) {
            try {
                files::SaveWholeFile(picturePath, *old);
            } catch (const std::system_error& error) {
                undone = CannotWrite(picturePath, error.code().value());
            }
        } else if (files::SaveLanding made; files::FindSaveLanding(picturePath, made) == 0 &&
                                            ::unlink(made.path.c_str()) != 0 && errno != ENOENT) {
            undone = "cannot remove " + picturePath + ": " + std::strerror(errno);
        }
        if (undone.empty()) throw;
        throw ToolError(std::string(failure.what()) + "; and the tileset picture, written first, " +
                        "could not be put back: " + undone);
    }
}

bool IsStream(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::optional<FileIdentity> InputIdentity(const std::string& path) {
    return Identity(path, STDIN_FILENO);
}

std::optional<FileIdentity> OutputIdentity(const std::string& path) {
    return Identity(path, STDOUT_FILENO);
}

std::vector<std::string> LevelsBelow(const std::string& folder,
                                     std::vector<FolderFault>& unreadable) {
    // fts walks without following links (FTS_PHYSICAL), so no folder is
    // reached twice and a loop of links cannot hold the walk.
    std::string root = folder;
    char* roots[] = {root.data(), nullptr};
    const std::unique_ptr<FTS, int (*)(FTS*)> walk(
        ::fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR, nullptr), ::fts_close);
    if (!walk) {
        unreadable.push_back({folder, errno});
        return {};
    }
    std::vector<std::string> levels;
    for (;;) {
        errno = 0;
        const FTSENT* entry = ::fts_read(walk.get());
        if (!entry) {
            if (errno != 0) unreadable.push_back({folder, errno});
            break;
        }
        const std::string_view name(entry->fts_name, entry->fts_namelen);
        // Hidden names are passed by, as the shell's "*" passes them by.
        if (entry->fts_level > 0 && name.starts_with('.')) {
            if (entry->fts_info == FTS_D)
                ::fts_set(walk.get(), const_cast<FTSENT*>(entry), FTS_SKIP);
            continue;
        }
        switch (entry->fts_info) {
        case FTS_DNR:
        case FTS_ERR:
            unreadable.push_back({entry->fts_path, entry->fts_errno});
            break;
        case FTS_F:
            if (name.ends_with(".lvl")) levels.emplace_back(entry->fts_path);
            break;
        case FTS_SL:
        case FTS_SLNONE: {
            // A link to a level is read; a link to a folder is not followed.
            struct stat info {};
            if (name.ends_with(".lvl") &&
                !(::stat(entry->fts_path, &info) == 0 && S_ISDIR(info.st_mode)))
                levels.emplace_back(entry->fts_path);
            break;
        }
        default:
            break;
        }
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

} // namespace trovik::leveltool
