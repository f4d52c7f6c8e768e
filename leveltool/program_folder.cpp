/*
 * Picks the program folder the tool reads when none is given, and loads a folder's configuration
 * and sprite font into an editor state. DefaultProgramFolder tries the user's data folder, then
 * the installed prefix, then the binary's own folder, testing each only for a Trovik.ini.
 * ThisProcess fills its inputs from the environment and the running binary. LoadedFolder reads the
 * configuration first because it names the font, and turns the editor's Failure into a ToolError
 * naming the path.
 */
#include "leveltool/program_folder.h"

#include "core/failure/failure.h"
#include "core/state/configuration.h"
#include "files/paths.h"
#include "files/program_file.h"
#include "leveltool/tool_error.h"
#include "sprites/font.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace trovik::leveltool {

namespace {

// Only that stat succeeds is checked: a Trovik.ini that cannot be read still picks the folder, and
// the read fails later in LoadedFolder.
bool HoldsConfiguration(const std::string& folder) {
    struct stat info {};
    return ::stat((folder + "/Trovik.ini").c_str(), &info) == 0;
}

std::string ShownMessage(const Failure& failure) {
    return ToUtf8(MessageBoxText(failure.message()));
}

} // namespace

std::string DefaultProgramFolder(const FolderSearch& search) {
    std::string user;
    // A relative XDG_DATA_HOME is not used and HOME is tried instead; an empty HOME leaves no user
    // folder.
    if (search.xdgDataHome && search.xdgDataHome[0] == '/')
        user = std::string(search.xdgDataHome) + "/trovik";
    else if (search.home && search.home[0] != '\0')
        user = std::string(search.home) + "/.local/share/trovik";
    if (!user.empty() && HoldsConfiguration(user)) return user;

    const std::string binaryFolder = files::FolderOf(search.toolBinary);
    const std::string prefix = files::FolderOf(binaryFolder);
    // A prefix of "/" gives "/lib/trovik", not "//lib/trovik".
    const std::string installed = (prefix == "/" ? "" : prefix) + "/lib/trovik";
    if (HoldsConfiguration(installed)) return installed;
    return binaryFolder;
}

FolderSearch ThisProcess() {
    return {std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), files::RunningProgramFile()};
}

// As the editor's start-up: the folder's Trovik.ini, then the font it names
// in the same folder. The paths keep the folder's bytes as given.
LoadedFolder::LoadedFolder(const std::string& folder) : state_(std::make_unique<EditorState>()) {
    EditorState& S = *state_;
    // Adds one slash only when missing, so "a" and "a/" both give "a/".
    const std::string base = folder.ends_with('/') ? folder : folder + "/";
    S.Exe_Path = FromUtf8(base);
    const FilePath configuration = PathFromNative(base + "Trovik.ini");
    configurationPath_ = configuration.native;
    S.Ini_File = configuration.shown;
    Text fontName;
    try {
        // Must come first: it returns the font's name, which is read from the same folder below.
        fontName = ReadConfiguration(configuration, S);
    } catch (const Failure& failure) {
        throw ToolError("cannot read the configuration " + configuration.native + ": " +
                        ShownMessage(failure));
    }
    const FilePath font = PathFromNative(base + ToUtf8(fontName));
    fontPath_ = font.native;
    try {
        ReadSpriteFont(font, S);
    } catch (const Failure& failure) {
        throw ToolError("cannot read the sprite font " + font.native + ": " +
                        ShownMessage(failure));
    }
}

// The font reader fills the store from the first code to the last, as far as
// the store's 255 codes reach.
std::int32_t LoadedFolder::firstFontSprite() const {
    // Clamped to at least 1: a First_Char of 0 gives 1.
    return std::max(state_->First_Char, 1);
}

std::int32_t LoadedFolder::lastFontSprite() const {
    return std::min(state_->Last_Char, SpriteStore::kCodes);
}

} // namespace trovik::leveltool
