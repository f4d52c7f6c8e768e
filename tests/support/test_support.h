#pragma once

// Shared fixtures for the toolkit-free tests of the editor: scripted file
// dialogs, an editor in a program folder of its own, pictures as text art,
// and paths as the editor's text.

#include "core/picture/picture.h"
#include "core/state/editor_state.h"
#include "core/text/text.h"
#include "form/controls.h"
#include "form/form.h"
#include "tests/support/posix_support.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace trovik::test {

// A file dialog that answers from a script: a name confirms it, nullopt cancels.
class ScriptedDialog : public FileDialog {
public:
    std::deque<std::optional<Text>> answers;
    int shown = 0;
    std::vector<Text> titles;
    std::vector<Text> folders;

    bool Execute() override;
};

// A path in `folder` as the editor's text.
inline Text TextPath(const TempFolder& folder, const std::string& name) {
    return FromUtf8(folder.file(name));
}

// An editor whose program file lies in a scratch folder: the configuration and
// the font it reads are the files written there.
struct Editor {
    Editor();

    TempFolder folder;
    std::unique_ptr<EditorState> state = std::make_unique<EditorState>();
    ScriptedDialog openList;
    ScriptedDialog saveMap;
    TForm1 form;

    EditorState& s() { return *state; }
    // Writes Trovik.ini naming `fontName`, with the given numbers.
    void writeConfig(const std::string& fontName = "font.txt", const std::string& wall = "65",
                     const std::string& sand = "66", const std::string& first = "41") const;
};

// As InChild, for the editor's failures: the message of the failure that the
// body raised.
std::string FailureInChild(const std::function<void()>& limit, const std::function<void()>& body);

// A font of `count` sprites of `height` x `width` from code `first`, each drawn
// by `pixel(code, column, line)` (1-based), as the editor's font files are written.
std::string FontFile(int height, int width, int first, int count,
                     const std::function<bool(int, int, int)>& pixel);

// The pixels of `area` as rows of '#' (white) and '.' (black); any other
// colour shows as '?'.
std::vector<std::string> Art(const Picture& picture, const Rect& area);

// One character per 32 x 32 cell of the picture: '#' all white, '.' all
// black, '?' anything else.
std::vector<std::string> CellSummary(const Picture& picture);

// The message of the failure that `body` raises, or "(no failure)".
Text FailureOf(const std::function<void()>& body);

// A Level_Map as rows of numbers, for readable failure output.
std::string Describe(const LevelMap& map);

} // namespace trovik::test
