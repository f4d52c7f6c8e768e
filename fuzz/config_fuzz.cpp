// The configuration reader on any Trovik.ini: it either stores the three
// numbers and the font path, or stops with a failure; nothing else.

#include "core/failure/failure.h"
#include "fuzz/fuzz_support.h"

using namespace trovik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::WriteFile("Trovik.ini", data, size);
    fuzz::Editor e;
    EditorState& s = e.s();
    // What start-up sets before it reads the configuration.
    s.Exe_Path = FromUtf8(fuzz::ProgramFolder() + "/");
    s.Ini_File = s.Exe_Path + u"Trovik.ini";
    try {
        e.form.Load_IniFile();
    } catch (const Failure&) {
        return 0;
    }
    if (s.Font_File.compare(0, s.Exe_Path.size(), s.Exe_Path) != 0)
        fuzz::Broken("the font path does not start with the program folder");
    if (e.form.Edit_Wall_Spr_Num.text() != IntToStr(s.Wall_Spr_Num) ||
        e.form.Edit_Sand_Spr_Num.text() != IntToStr(s.Sand_Spr_Num) ||
        e.form.Edit_First_Sprite_Number.text() != IntToStr(s.First_Sprite_Number))
        fuzz::Broken("a hidden field does not hold its number");
    return 0;
}
