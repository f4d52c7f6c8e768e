#include "core/form.h"
#include "files/paths.h"

namespace trovik {

namespace {
constexpr std::int32_t kFillValue = 132; // what every map cell holds before a level is built
}

TForm1::TForm1(EditorState& state, Text programFile, FileDialog& openList, FileDialog& saveMap)
    : Open_List(openList), Save_Map(saveMap), S(state), ProgramFile(std::move(programFile)) {}

// Runs once, before the window is shown. A failure stops it where it happens;
// the window layer reports it and opens the window all the same.
void TForm1::FormCreate() {
    DoubleBuffered = true;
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

} // namespace trovik
