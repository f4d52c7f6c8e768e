#pragma once

// The controls of the main window as the editor's operations see them. The
// window layer shows them; nothing here knows how.

#include "core/text/text.h"

#include <cstdint>

namespace trovik {

// An edit field whose text only the program sets. The window compares
// revision() to learn that it must show a new text.
class EditField {
public:
    explicit EditField(Text initial) : text_(std::move(initial)) {}

    const Text& text() const { return text_; }
    void setText(Text text) {
        text_ = std::move(text);
        ++revision_;
    }
    std::uint64_t revision() const { return revision_; }

private:
    Text text_;
    std::uint64_t revision_ = 0;
};

// A modal file dialog: Execute() shows it and returns true when the user
// confirmed a file, whose full path is then in FileName.
class FileDialog {
public:
    virtual ~FileDialog() = default;
    virtual bool Execute() = 0;

    Text Title;
    Text InitialDir;
    Text FileName;
};

enum class MouseButton { Left, Right, Middle };

// Modifier keys and buttons held during a pointer event. The handlers take it
// as the window delivers it and do not use it.
struct ShiftState {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
    bool left = false;
    bool right = false;
    bool middle = false;
};

} // namespace trovik
