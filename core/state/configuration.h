#pragma once

// The configuration file, Trovik.ini, beside the program: eight lines, odd
// lines captions; lines 2, 4 and 6 hold the wall, sand and first sprite
// numbers exactly as written (no trimming); line 8 names the sprite font file
// in the program's folder.

#include "core/state/editor_state.h"
#include "core/textfile/text_file.h"

namespace trovik {

// Reads the configuration at `file` into the state: each number as soon as it
// converts, so a failure keeps those before it; then Font_File, Exe_Path
// followed by line 8. Returns line 8 as it stands.
Text ReadConfiguration(const FilePath& file, EditorState& S);

} // namespace trovik
