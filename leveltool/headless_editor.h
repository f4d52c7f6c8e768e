#pragma once

// The editor without its window: the same state and operations, started on
// a program folder by the editor's own start-up, with file dialogs that
// answer with the name the tool was given.

#include "core/controls.h"
#include "core/editor_state.h"
#include "core/form.h"

#include <memory>
#include <optional>
#include <string>

namespace trovik::leveltool {

// A file dialog that confirms one given name, then cancels.
class GivenName : public FileDialog {
public:
    Text next;
    bool Execute() override;
};

// A level file that Load Map refused: where the reader stood, and the
// editor's message.
struct LoadFailure {
    LevelReadPlace place;
    Text message;
};

class HeadlessEditor {
public:
    // Runs the editor's start-up on `programFolder`, whose Trovik.ini and
    // sprite font it reads. Raises ToolError, quoting the editor's message,
    // where start-up fails.
    explicit HeadlessEditor(const std::string& programFolder);
    HeadlessEditor(const HeadlessEditor&) = delete;
    HeadlessEditor& operator=(const HeadlessEditor&) = delete;

    TForm1& form() { return form_; }
    EditorState& state() { return *state_; }

    // The level reader alone, as Load Map runs it; no redraw. The failure
    // when the file does not load, with the map left as it was.
    std::optional<LoadFailure> readLevel(const std::string& path);
    // Load Map of `path`: read, then redraw the map picture.
    std::optional<LoadFailure> loadMap(const std::string& path);
    // Save Map to `path` of the map as it stands. Raises the editor's Failure.
    void saveMap(const std::string& path);

    // The first sprite number that level files are written and read with.
    std::int32_t firstSpriteNumber() const;
    // The sprite numbers whose sprites the font defines: [first, last], empty
    // when last < first.
    std::int32_t firstFontSprite() const;
    std::int32_t lastFontSprite() const;

private:
    std::unique_ptr<EditorState> state_;
    GivenName openList_;
    GivenName saveMap_;
    TForm1 form_;
};

// "FILE:LINE:FIELD: ..." for a level that did not load: what is wrong in
// English, the field's text, and the editor's message. Without a line for a
// file that could not be opened or read.
std::string DescribeLoadFailure(const std::string& file, const LoadFailure& failure);

} // namespace trovik::leveltool
