#include "leveltool/program_folder.h"

#include "files/paths.h"
#include "files/program_file.h"

#include <cstdlib>
#include <sys/stat.h>

namespace trovik::leveltool {

namespace {

bool HoldsConfiguration(const std::string& folder) {
    struct stat info {};
    return ::stat((folder + "/Trovik.ini").c_str(), &info) == 0;
}

} // namespace

std::string DefaultProgramFolder(const FolderSearch& search) {
    std::string user;
    if (search.xdgDataHome && search.xdgDataHome[0] == '/')
        user = std::string(search.xdgDataHome) + "/trovik";
    else if (search.home && search.home[0] != '\0')
        user = std::string(search.home) + "/.local/share/trovik";
    if (!user.empty() && HoldsConfiguration(user)) return user;

    const std::string binaryFolder = files::FolderOf(search.toolBinary);
    const std::string prefix = files::FolderOf(binaryFolder);
    const std::string installed = (prefix == "/" ? "" : prefix) + "/lib/trovik";
    if (HoldsConfiguration(installed)) return installed;
    return binaryFolder;
}

FolderSearch ThisProcess() {
    return {std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), files::RunningProgramFile()};
}

} // namespace trovik::leveltool
