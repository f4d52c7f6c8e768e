/*
 * Draws the font's sprites onto the sheet picture and turns clicks on it into sprite numbers.
 * Drawing packs sprites at their own size, but picking uses fixed kCellSize cells, ten to a row,
 * numbered from 1 in reading order. PickedCell clamps a clicked cell to the last sprite's cell.
 */
#include "sprites/sheet.h"

namespace trovik {

void DrawSpriteSheet(Picture& sheet, const EditorState& S) {
    const std::int64_t width = S.Spr_Width;
    const std::int64_t height = S.Spr_Height;
    if (S.Last_Char < S.First_Char || width <= 0 || height <= 0) return;
    const std::int64_t count = static_cast<std::int64_t>(S.Last_Char) - S.First_Char + 1;
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (std::int64_t n = 1; n <= count; ++n) {
        if (x >= sheet.width()) {
            x = 0;
            y += height;
        }
        if (y >= sheet.height()) break;
        DrawSprite(sheet, S.Sprites, n, x, y, width, height, true);
        x += width;
    }
}

SheetCell SheetCellAt(std::int32_t x, std::int32_t y) {
    return {x / kCellSize, y / kCellSize};
}

SheetCell PickedCell(SheetCell cell, std::int32_t lastChar) {
    // Cell (column 3, row 2) is sprite 10 × 2 + 3 + 1 = 24. With lastChar 20 that is past the end,
    // so row (20 − 1) / 10 = 1 and column 20 − 10 − 1 = 9 pick sprite 20.
    if (kSheetColumns * static_cast<std::int64_t>(cell.row) + cell.column + 1 <= lastChar)
        return cell;
    const auto row =
        static_cast<std::int32_t>((static_cast<std::int64_t>(lastChar) - 1) / kSheetColumns);
    return {
        static_cast<std::int32_t>(lastChar - kSheetColumns * static_cast<std::int64_t>(row) - 1),
        row};
}

std::int32_t SpriteOfCell(SheetCell cell) {
    return static_cast<std::int32_t>(kSheetColumns * static_cast<std::int64_t>(cell.row) +
                                     cell.column + 1);
}

void CopyCellToPreview(Picture& preview, Picture& sheet, SheetCell cell) {
    const std::int64_t left = std::int64_t{cell.column} * kCellSize;
    const std::int64_t top = std::int64_t{cell.row} * kCellSize;
    preview.copyRect(0, 0, sheet, {left, top, left + kCellSize, top + kCellSize});
}

} // namespace trovik
