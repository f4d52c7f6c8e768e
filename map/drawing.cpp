#include "core/form.h"

namespace trovik {

// Cells lie on a grid of the sprite size; only the part of the cell inside the
// map picture is drawn (see DrawSprite).
void TForm1::Draw_Sprite_In_Case(std::int32_t SprNum, std::int32_t CaseX, std::int32_t CaseY,
                                 std::int32_t PixelMode) {
    const std::int64_t width = S.Spr_Width;
    const std::int64_t height = S.Spr_Height;
    DrawSprite(Img_Out, S.Sprites, SprNum, CaseX * width, CaseY * height, width, height,
               PixelMode == 0);
}

void TForm1::Redraw_Level() {
    for (std::int32_t y = 0; y < S.Map_Height; ++y)
        for (std::int32_t x = 0; x < S.Map_Width; ++x)
            Draw_Sprite_In_Case(S.Level_Map.at(y + 1, x + 1), x, y, 0);
}

// A wall border around a field of sand. Both numbers are read before any cell
// changes, so a bad field leaves the map as it was.
void TForm1::Base_Level() {
    if (!S.Init_Done) return;
    const std::int32_t wall = StrToInt(Edit_Wall_Spr_Num.text());
    const std::int32_t sand = StrToInt(Edit_Sand_Spr_Num.text());
    LevelMap& map = S.Level_Map;
    for (std::int32_t x = 0; x < S.Map_Width; ++x) {
        map.at(1, x + 1) = wall;
        map.at(S.Map_Height, x + 1) = wall;
    }
    for (std::int32_t y = 1; y <= S.Map_Height - 2; ++y) {
        map.at(y + 1, 1) = wall;
        map.at(y + 1, S.Map_Width) = wall;
    }
    for (std::int32_t x = 1; x <= S.Map_Width - 2; ++x)
        for (std::int32_t y = 1; y <= S.Map_Height - 2; ++y)
            map.at(y + 1, x + 1) = sand;
    Redraw_Level();
}

void TForm1::Button1Click() {
    if (S.Init_Done) Base_Level();
}

} // namespace trovik
