#include "core/form.h"
#include "core/text_file.h"

namespace trovik {

// Eight lines: odd lines are captions; lines 2, 4 and 6 hold the wall, sand
// and first sprite numbers exactly as written (no trimming); line 8 names the
// sprite font file beside the program.
void TForm1::Load_IniFile() {
    TextFile file;
    file.Assign(S.Ini_File);
    file.Reset();
    file.ReadLn();
    S.Wall_Spr_Num = StrToInt(file.ReadLn());
    file.ReadLn();
    S.Sand_Spr_Num = StrToInt(file.ReadLn());
    file.ReadLn();
    S.First_Sprite_Number = StrToInt(file.ReadLn());
    file.ReadLn();
    S.Font_File = S.Exe_Path + file.ReadLn();
    file.Close();

    // The fields get the plain decimal form whatever form the file used.
    Edit_Wall_Spr_Num.setText(IntToStr(S.Wall_Spr_Num));
    Edit_Sand_Spr_Num.setText(IntToStr(S.Sand_Spr_Num));
    Edit_First_Sprite_Number.setText(IntToStr(S.First_Sprite_Number));
}

} // namespace trovik
