#pragma once

// What every fuzz target needs: a scratch program folder that lives as long
// as the fuzzing process, file dialogs that answer with a fixed name, and an
// editor whose program file lies in that folder, so the readers take their
// input from files exactly as the program does.

#include "core/state/editor_state.h"
#include "form/controls.h"
#include "form/form.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace trovik::fuzz {

// The folder, made on first use and removed when the process ends.
const std::string& ProgramFolder();
std::string InFolder(const std::string& name);
Text TextInFolder(const std::string& name);
void WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size);
void WriteFile(const std::string& name, const std::string& bytes);
// Copies a file of the repository's sample data into the folder.
void CopySample(const std::string& name);

// Confirms `answer` every time it is shown, or cancels when it is empty.
class AnswerDialog : public FileDialog {
public:
    Text answer;
    bool Execute() override {
        if (answer.empty()) return false;
        FileName = answer;
        return true;
    }
};

// A fresh editor state and window operations over the program folder. The
// state is one block for the whole process, zeroed again for each editor: a
// new megabyte of memory for every input would cost more than the input
// itself. So only one Editor may exist at a time.
struct Editor {
    Editor();
    // Zeroes the state again, as a new editor's, keeping the window's pictures.
    void resetState();
    EditorState& state;
    AnswerDialog openList;
    AnswerDialog saveMap;
    TForm1 form;
    EditorState& s() { return state; }
};

// Ends the process with a report: a property the editor promises was broken.
[[noreturn]] void Broken(const char* what);

} // namespace trovik::fuzz
