#pragma once

// Shared fixtures for the toolkit-free tests: scratch folders, scripted file
// dialogs, an editor in a program folder of its own, and pictures as text art.

#include "core/controls.h"
#include "core/editor_state.h"
#include "core/form.h"
#include "core/picture.h"
#include "core/text.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace trovik::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; } // no trailing "/"
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    Text text(const std::string& name) const { return FromUtf8(file(name)); }

    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> names() const; // sorted, hidden files included

private:
    std::string path_;
};

// A file dialog that answers from a script: a name confirms it, nullopt cancels.
class ScriptedDialog : public FileDialog {
public:
    std::deque<std::optional<Text>> answers;
    int shown = 0;
    std::vector<Text> titles;
    std::vector<Text> folders;

    bool Execute() override;
};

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

// Runs `body` in a child process, after `limit` (a resource limit that must
// not touch the test process), and returns the message of the failure that
// the body raised: "" when it raised none, a description when the child died.
std::string FailureInChild(const std::function<void()>& limit, const std::function<void()>& body);

// Drops the calling process's rights to those of the ordinary user nobody
// (65534) when it runs as the superuser, who may read and write anything.
void AsOrdinaryUser();

// Makes chosen system calls of the calling process (a child: this cannot be
// undone) end it on the spot, as a kill at that moment would, or fail.
struct SyscallRule {
    long number;
    int error = 0;         // 0: the process is killed (SIGSYS); else the call fails with it
    unsigned flagsArg = 0; // for openat: only calls whose flags hold one of these bits
};
void ApplySyscallRules(const std::vector<SyscallRule>& rules);

// Lowers the file-size limit of the calling process to `bytes`; writes past
// it then fail with EFBIG instead of ending the process.
void LimitFileSize(std::size_t bytes);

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
