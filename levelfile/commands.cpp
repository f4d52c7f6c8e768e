#include "core/form.h"

namespace trovik {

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
