#include "core/form.h"

namespace trovik {

namespace {
constexpr std::int32_t kCell = 32; // painting always works on 32-pixel cells
}

void TForm1::Img_OutMouseDown(MouseButton Button, ShiftState, std::int32_t, std::int32_t) {
    S.Mouse_Down = Button == MouseButton::Left;
}

void TForm1::Img_OutMouseMove(ShiftState, std::int32_t X, std::int32_t Y) {
    S.Out_CaseX = X / kCell;
    S.Out_CaseY = Y / kCell;
    Edit_OutX.setText(IntToStr(S.Out_CaseX));
    Edit_OutY.setText(IntToStr(S.Out_CaseY));
    if (S.Mouse_Down) Paint_Case();
}

void TForm1::Img_OutMouseUp(MouseButton, ShiftState, std::int32_t, std::int32_t) {
    S.Mouse_Down = false;
}

void TForm1::Img_OutClick() {
    Paint_Case();
}

// Copies the preview into the map cell under the pointer and stores the
// current sprite there. A drag can report cells beyond the map's edges; those
// have no place in the map, so nothing is painted for them.
void TForm1::Paint_Case() {
    const std::int32_t x = S.Out_CaseX;
    const std::int32_t y = S.Out_CaseY;
    if (x < 0 || y < 0 || x >= S.Map_Width || y >= S.Map_Height) return;
    Img_Out.copyRect(x * kCell, y * kCell, Img_Mini, {0, 0, kCell, kCell});
    S.Level_Map.at(y + 1, x + 1) = S.Act_Spr;
}

} // namespace trovik
