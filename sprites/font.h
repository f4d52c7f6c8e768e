#pragma once

// The sprite font file: comment lines (any line holding an apostrophe) until
// the header "height,width,first,last", then one block of `height` rows per
// code; in a row a blank is an off pixel and anything else, or nothing, is on.

#include "core/state/editor_state.h"
#include "core/textfile/text_file.h"

namespace trovik {

// Reads the font at `file` into the state's sprite store and its four header
// values (Spr_Height, Spr_Width, First_Char, Last_Char), each value as soon as
// it converts, so a failure keeps those before it.
//
// A header that does not fit the store is read as far as the store reaches:
// rows of codes outside 1..255 are read and dropped, as are lines and columns
// past 60. The loops are bounded by the file's length and the store's size.
void ReadSpriteFont(const FilePath& file, EditorState& S);

} // namespace trovik
