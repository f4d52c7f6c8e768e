#pragma once

// Level files: twelve lines, one per map row from the top, of fifteen fields,
// one per cell from the left. A field is the cell's file number (sprite
// number + first sprite number - 1) with its zero prefix, followed by " : ";
// lines end with CR LF.

#include "core/failure/failure.h"
#include "core/state/editor_state.h"
#include "core/textfile/text_file.h"

#include <cstdint>

namespace trovik {

// Where the reader stood when a level did not load: the row and column of the
// field it was on, that field's text, and whether its line ran out of ":"
// before it. Row 0 is before the first line (the file could not be opened);
// column 0 is while a line is read.
struct LevelReadPlace {
    std::int32_t row = 0;
    std::int32_t column = 0;
    Text field;
    bool lineEnded = false;
};

// The failure of a level that did not load: the editor's message, and where.
class LevelReadFailure : public Failure {
public:
    LevelReadFailure(const Failure& failure, LevelReadPlace place)
        : Failure(failure), place_(std::move(place)) {}
    const LevelReadPlace& place() const noexcept { return place_; }

private:
    LevelReadPlace place_;
};

// Reads the level at `file`, its file numbers turned back into sprite numbers
// with `firstSpriteNumber`. `map` takes the level only when every field
// converted: a bad file leaves it as it was. Raises LevelReadFailure.
void ReadLevelFile(const FilePath& file, std::int32_t firstSpriteNumber, LevelMap& map);
// As ReadLevelFile, from a text file open for reading.
void ReadLevel(TextFile& file, std::int32_t firstSpriteNumber, LevelMap& map);

// Writes `map` as the level file at `file`, whole or not at all.
void WriteLevelFile(const FilePath& file, const LevelMap& map, std::int32_t firstSpriteNumber);

// One line of a level file, without its line end: row `row` (1 to 12) of `map`.
Text LevelLine(const LevelMap& map, std::int32_t row, std::int32_t firstSpriteNumber);

// A field without its leading zeros: "041 " gives "41 ". A text of fewer than
// two characters or of zeros only has no stripped form and comes back as it
// is (the reader refuses such fields before it strips them).
Text DeleteZero(const Text& field);

} // namespace trovik
