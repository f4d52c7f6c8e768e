#include "core/form.h"
#include "core/text_file.h"

namespace trovik {

// Eight lines: odd lines are captions; lines 2, 4 and 6 hold the wall, sand
// and first sprite numbers exactly as written (no trimming); line 8 names the
// sprite font file beside the program.
void TForm1::Load_IniFile() {
    TextFile file;
    file.assign(S.Ini_File);
    file.openForReading();
    file.readLine();
    S.Wall_Spr_Num = StrToInt(file.readLine());
    file.readLine();
    S.Sand_Spr_Num = StrToInt(file.readLine());
    file.readLine();
    S.First_Sprite_Number = StrToInt(file.readLine());
    file.readLine();
    S.Font_File = S.Exe_Path + file.readLine();
    file.close();

    // The fields get the plain decimal form whatever form the file used.
    Edit_Wall_Spr_Num.setText(IntToStr(S.Wall_Spr_Num));
    Edit_Sand_Spr_Num.setText(IntToStr(S.Sand_Spr_Num));
    Edit_First_Sprite_Number.setText(IntToStr(S.First_Sprite_Number));
}

} // namespace trovik
