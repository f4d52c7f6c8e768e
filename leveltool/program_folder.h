#pragma once

// The program folder the tool reads: which one when none is given, and its
// configuration and sprite font, read as the editor reads them at start-up.

#include "core/state/editor_state.h"

#include <cstdint>
#include <memory>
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

// A program folder's Trovik.ini and sprite font, read into an editor state.
class LoadedFolder {
public:
    // Raises ToolError, quoting the editor's message and naming the file,
    // where either cannot be read.
    explicit LoadedFolder(const std::string& folder);

    const EditorState& state() const { return *state_; }
    // The first sprite number that level files are written and read with.
    std::int32_t firstSpriteNumber() const { return state_->First_Sprite_Number; }
    // The sprite numbers whose sprites the font fills: [first, last], empty
    // when last < first.
    std::int32_t firstFontSprite() const;
    std::int32_t lastFontSprite() const;
    // The files read: inputs, which no command may write over.
    const std::string& configurationPath() const { return configurationPath_; }
    const std::string& fontPath() const { return fontPath_; }

private:
    std::unique_ptr<EditorState> state_; // large: its sprite store is 120 KiB
    std::string configurationPath_;
    std::string fontPath_;
};

} // namespace trovik::leveltool
