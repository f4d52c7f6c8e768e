/*
 * Reads the file strictly in line order, one readLine per line, discarding the caption lines; the
 * three numbers go through StrToInt and the font name is kept untrimmed.
 */
#include "core/state/configuration.h"

#include "core/failure/conversion.h"

namespace trovik {

Text ReadConfiguration(const FilePath& path, EditorState& S) {
    TextFile file;
    file.assign(path);
    file.openForReading();
    file.readLine();
    S.Wall_Spr_Num = StrToInt(file.readLine());
    file.readLine();
    S.Sand_Spr_Num = StrToInt(file.readLine());
    file.readLine();
    S.First_Sprite_Number = StrToInt(file.readLine());
    file.readLine();
    Text fontName = file.readLine();
    S.Font_File = S.Exe_Path + fontName;
    file.close();
    return fontName;
}

} // namespace trovik
