#pragma once

// The sprite sheet: every sprite of the font drawn at its own size, side by
// side, on a picture the user picks the current sprite from by 32-pixel
// cells, ten to a row; and the preview of the current sprite.

#include "core/picture/picture.h"
#include "core/state/editor_state.h"

#include <cstdint>

namespace trovik {

inline constexpr int kSheetWidth = 320;
inline constexpr int kSheetHeight = 224;
inline constexpr int kPreviewSize = 33;           // the sprite's 32 x 32 pixels, and a white edge
inline constexpr std::int32_t kSheetColumns = 10; // pick cells per row

// A cell of the sheet's pick grid, counted from 0 at the top left.
struct SheetCell {
    std::int32_t column = 0;
    std::int32_t row = 0;
};

// Draws the font's sprites from sprite number 1 on: a new row starts once the
// next sprite would start at or past the sheet's right edge. Rows below the
// sheet cannot show, so drawing stops there, which keeps it bounded by the
// sheet's size however many codes the font declares.
void DrawSpriteSheet(Picture& sheet, const EditorState& S);

// The cell under a pointer position on the sheet.
SheetCell SheetCellAt(std::int32_t x, std::int32_t y);

// The cell a click on `cell` picks: the cell itself, or the last sprite's
// (`lastChar`) when the click is beyond it.
SheetCell PickedCell(SheetCell cell, std::int32_t lastChar);

// The sprite number a pick cell stands for.
std::int32_t SpriteOfCell(SheetCell cell);

// Copies the cell's 32 x 32 pixels of the sheet into the preview's top left.
void CopyCellToPreview(Picture& preview, Picture& sheet, SheetCell cell);

} // namespace trovik
