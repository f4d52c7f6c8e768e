#include "form/form.h"

#include "core/failure/conversion.h"
#include "core/state/configuration.h"
#include "files/paths.h"
#include "levelfile/level_file.h"
#include "map/painting.h"
#include "sprites/font.h"

namespace trovik {

namespace {
constexpr std::int32_t kFillValue = 132; // what every map cell holds before a level is built
}

TForm1::TForm1(EditorState& state, Text programFile, FileDialog& openList, FileDialog& saveMap)
    : Open_List(openList), Save_Map(saveMap), S(state), ProgramFile(std::move(programFile)) {}

// ---- Start-up

// Runs once, before the window is shown. A failure stops it where it happens;
// the window layer reports it and opens the window all the same. The toolkit
// double-buffers every window, so there is no buffering to switch on.
void TForm1::FormCreate() {
    S.Exe_Path = Text(files::SplitPath(std::u16string_view(ProgramFile)).first);
    S.Ini_File = S.Exe_Path + u"Trovik.ini";
    // Pointer positions become cells by integer division, which truncates
    // toward zero already; no rounding mode needs setting.
    S.Map_Width = LevelMap::kColumns;
    S.Map_Height = LevelMap::kRows;
    Clear_Out_Img();
    S.Init_Done = false;
    Load_IniFile();
    Open_Korvane_Font();
    Draw_Input_Sprites();
    S.Init_Done = true;
    Base_Level();
}

void TForm1::Clear_Out_Img() {
    Img_Out.fillRect(Img_Out.bounds(), kBlack);
    for (std::int32_t row = 1; row <= S.Map_Height; ++row)
        for (std::int32_t column = 1; column <= S.Map_Width; ++column)
            S.Level_Map.at(row, column) = kFillValue;
}

void TForm1::Load_IniFile() {
    ReadConfiguration(PathFromText(S.Ini_File), S);
    // The fields get the plain decimal form whatever form the file used.
    Edit_Wall_Spr_Num.setText(IntToStr(S.Wall_Spr_Num));
    Edit_Sand_Spr_Num.setText(IntToStr(S.Sand_Spr_Num));
    Edit_First_Sprite_Number.setText(IntToStr(S.First_Sprite_Number));
}

// ---- Sprite font and sheet

void TForm1::Open_Korvane_Font() {
    Img_Input.fillRect(Img_Input.bounds(), kBlack);
    ReadSpriteFont(PathFromText(S.Font_File), S);
}

void TForm1::Draw_Input_Sprites() {
    DrawSpriteSheet(Img_Input, S);
    CopyCellToPreview(Img_Mini, Img_Input, {0, 0});
    S.Act_Spr = 1;
    Edit_ActSpr.setText(IntToStr(FileNumber(S.Act_Spr, S.First_Sprite_Number)));
}

void TForm1::Img_InputMouseMove(ShiftState, std::int32_t X, std::int32_t Y) {
    const SheetCell cell = SheetCellAt(X, Y);
    S.In_CaseX = cell.column;
    S.In_CaseY = cell.row;
    Edit_InX.setText(IntToStr(S.In_CaseX));
    Edit_InY.setText(IntToStr(S.In_CaseY));
}

// The read-outs keep showing the cell under the pointer.
void TForm1::Img_InputClick() {
    const SheetCell cell = PickedCell({S.In_CaseX, S.In_CaseY}, S.Last_Char);
    S.In_CaseX = cell.column;
    S.In_CaseY = cell.row;
    CopyCellToPreview(Img_Mini, Img_Input, cell);
    S.Act_Spr = SpriteOfCell(cell);
    Edit_ActSpr.setText(IntToStr(FileNumber(S.Act_Spr, S.First_Sprite_Number)));
}

// ---- Map drawing and painting

void TForm1::Draw_Sprite_In_Case(std::int32_t SprNum, std::int32_t CaseX, std::int32_t CaseY,
                                 std::int32_t PixelMode) {
    DrawSpriteInCell(Img_Out, S, SprNum, CaseX, CaseY, PixelMode == 0);
}

void TForm1::Redraw_Level() {
    DrawLevel(Img_Out, S, S.Level_Map);
}

// Both numbers are read before any cell changes, so a bad field leaves the
// map as it was.
void TForm1::Base_Level() {
    if (!S.Init_Done) return;
    const std::int32_t wall = StrToInt(Edit_Wall_Spr_Num.text());
    const std::int32_t sand = StrToInt(Edit_Sand_Spr_Num.text());
    BuildBaseLevel(S.Level_Map, wall, sand);
    Redraw_Level();
}

// Base_Level does nothing until start-up has completed.
void TForm1::Button1Click() {
    Base_Level();
}

void TForm1::Img_OutMouseDown(MouseButton Button, ShiftState, std::int32_t, std::int32_t) {
    S.Mouse_Down = Button == MouseButton::Left;
}

void TForm1::Img_OutMouseMove(ShiftState, std::int32_t X, std::int32_t Y) {
    const MapCell cell = MapCellAt(X, Y);
    S.Out_CaseX = cell.x;
    S.Out_CaseY = cell.y;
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

void TForm1::Paint_Case() {
    PaintCell(Img_Out, Img_Mini, S.Level_Map, {S.Out_CaseX, S.Out_CaseY}, S.Act_Spr);
}

// ---- Level files

void TForm1::Save_Level() {
    const std::int32_t first = StrToInt(Edit_First_Sprite_Number.text());
    WriteLevelFile(PathFromText(S.Map_File), S.Level_Map, first);
}

void TForm1::Open_Map_Level() {
    const std::int32_t first = StrToInt(Edit_First_Sprite_Number.text());
    ReadLevelFile(PathFromText(S.Map_File), first, S.Level_Map);
}

Text TForm1::Delete_Zero(const Text& Inp_Str) const {
    return DeleteZero(Inp_Str);
}

// Shows the dialog until a name is confirmed. Cancel, Escape or the close box
// end the command with nothing changed, Map_File included.
bool TForm1::Ask_Map_File(FileDialog& dialog) {
    for (;;) {
        if (!dialog.Execute()) return false;
        if (dialog.FileName.empty()) continue;
        S.Map_File = dialog.FileName;
        return true;
    }
}

void TForm1::Butt_Load_MapClick() {
    if (!S.Init_Done) return;
    Open_List.Title = u"Open a images list file";
    Open_List.InitialDir = S.Exe_Path;
    if (!Ask_Map_File(Open_List)) return;
    Open_Map_Level();
    Redraw_Level();
}

void TForm1::Butt_Save_MapClick() {
    Save_Map.Title = u"Save this Level";
    Save_Map.InitialDir = S.Exe_Path;
    if (!Ask_Map_File(Save_Map)) return;
    Save_Level();
}

} // namespace trovik
