#include "core/form.h"

namespace trovik {

namespace {
constexpr std::int64_t kCell = 32;         // edge of a pick-grid cell
constexpr std::int64_t kSheetColumns = 10; // pick-grid cells per row
} // namespace

void TForm1::Copy_Cell_To_Preview(std::int32_t column, std::int32_t row) {
    const std::int64_t left = column * kCell;
    const std::int64_t top = row * kCell;
    Img_Mini.copyRect(0, 0, Img_Input, {left, top, left + kCell, top + kCell});
}

// Sprites are drawn at their own size, side by side; a new row starts once the
// next x has reached the sheet's width. Rows below the sheet cannot show, so
// drawing stops there: that keeps the loop bounded by the sheet's size however
// many codes the font declares.
void TForm1::Draw_Input_Sprites() {
    const std::int64_t width = S.Spr_Width;
    const std::int64_t height = S.Spr_Height;
    if (S.Last_Char >= S.First_Char && width > 0 && height > 0) {
        const std::int64_t count = static_cast<std::int64_t>(S.Last_Char) - S.First_Char + 1;
        std::int64_t x = 0;
        std::int64_t y = 0;
        for (std::int64_t n = 1; n <= count; ++n) {
            if (x >= Img_Input.width()) {
                x = 0;
                y += height;
            }
            if (y >= Img_Input.height()) break;
            DrawSprite(Img_Input, S.Sprites, n, x, y, width, height, true);
            x += width;
        }
    }
    Copy_Cell_To_Preview(0, 0);
    S.Act_Spr = 1;
    Edit_ActSpr.setText(IntToStr(FileNumber(S.Act_Spr, S.First_Sprite_Number)));
}

void TForm1::Img_InputMouseMove(ShiftState, std::int32_t X, std::int32_t Y) {
    S.In_CaseX = X / static_cast<std::int32_t>(kCell);
    S.In_CaseY = Y / static_cast<std::int32_t>(kCell);
    Edit_InX.setText(IntToStr(S.In_CaseX));
    Edit_InY.setText(IntToStr(S.In_CaseY));
}

// A click beyond the last sprite picks the last sprite. The read-outs keep
// showing the cell under the pointer.
void TForm1::Img_InputClick() {
    if (kSheetColumns * S.In_CaseY + S.In_CaseX + 1 > S.Last_Char) {
        S.Act_Spr = S.Last_Char;
        S.In_CaseY =
            static_cast<std::int32_t>((static_cast<std::int64_t>(S.Last_Char) - 1) / kSheetColumns);
        S.In_CaseX = static_cast<std::int32_t>(S.Last_Char - kSheetColumns * S.In_CaseY - 1);
    }
    Copy_Cell_To_Preview(S.In_CaseX, S.In_CaseY);
    S.Act_Spr = static_cast<std::int32_t>(kSheetColumns * S.In_CaseY + S.In_CaseX + 1);
    Edit_ActSpr.setText(IntToStr(FileNumber(S.Act_Spr, S.First_Sprite_Number)));
}

} // namespace trovik
