#include "leveltool/tiled_map_reader.h"

#include "files/read_file.h"
#include "leveltool/tiled_document.h"
#include "leveltool/tool_error.h"
#include "leveltool/tool_files.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace trovik::leveltool {

namespace {

// Tiled's JSON maps are objects; anything else is taken for XML, whose
// reader says what is wrong with it.
bool LooksLikeJson(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && (bytes[first] == '{' || bytes[first] == '[');
}

} // namespace

ImportedLevel ReadTiledMap(std::string_view map) {
    if (map.size() > kMaxMapFileSize)
        throw ToolError("the map is larger than " + std::to_string(kMaxMapFileSize >> 20) + " MiB");
    return LevelOfDocument(LooksLikeJson(map) ? ReadJsonDocument(map) : ReadTmxDocument(map));
}

std::string ReadMapFile(const std::string& path) {
    try {
        return files::ReadWholeFile(path, kMaxMapFileSize);
    } catch (const std::system_error& error) {
        switch (error.code().value()) {
        case EFBIG:
            throw ToolError("cannot read " + path + ": larger than " +
                            std::to_string(kMaxMapFileSize >> 20) +
                            " MiB, far more than a level's map");
        case EACCES: {
            // The reader refuses a pipe or a device as it refuses a file the
            // user may not read; the message tells them apart.
            if (IsStream(path)) throw ToolError("cannot read " + path + ": not a plain file");
            break;
        }
        default:
            break;
        }
        throw ToolError("cannot read " + path + ": " + std::strerror(error.code().value()));
    }
}

} // namespace trovik::leveltool
