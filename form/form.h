#pragma once

// The main window as the editor's operations see it: its pictures, fields and
// dialogs, and every operation of the editor, in the order of their effects.
// The operations call what sprites/, map/ and levelfile/ offer, as the level
// tool does; the window layer (ui/) shows the controls and calls the event
// handlers.

#include "core/picture/picture.h"
#include "core/state/editor_state.h"
#include "core/text/text.h"
#include "form/controls.h"
#include "map/drawing.h"
#include "sprites/sheet.h"

#include <cstdint>

namespace trovik {

class TForm1 {
public:
    // `programFile` is the full path of the running program file; the editor
    // looks for its configuration beside it.
    TForm1(EditorState& state, Text programFile, FileDialog& openList, FileDialog& saveMap);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Controls with a behaviour of their own. The panels, labels and buttons
    // live in the window layer only.
    Picture Img_Out{kMapWidth, kMapHeight};       // the map
    Picture Img_Input{kSheetWidth, kSheetHeight}; // the sprite sheet
    Picture Img_Mini{kPreviewSize, kPreviewSize}; // the current sprite
    EditField Edit_InX{u"0"};
    EditField Edit_InY{u"0"};
    EditField Edit_ActSpr{u"0"};
    EditField Edit_OutY{u"0"};
    EditField Edit_OutX{u"0"};
    EditField Edit_First_Sprite_Number{u"41"};
    EditField Edit_Sand_Spr_Num{u"66"};
    EditField Edit_Wall_Spr_Num{u"65"};
    FileDialog& Open_List;
    FileDialog& Save_Map;

    // Start-up
    void FormCreate();
    void Clear_Out_Img();

    // Configuration (core/state/configuration.h)
    void Load_IniFile();

    // Text helpers (core/text/text.h)
    std::int32_t InStr(std::int32_t Start, const Text& Source, const Text& SourceToFind) const {
        return trovik::InStr(Start, Source, SourceToFind);
    }
    Text Mid(const Text& Source, std::int32_t Start, std::int32_t Length) const {
        return trovik::Mid(Source, Start, Length);
    }
    Text Right(const Text& Source, std::int32_t Lengths) const {
        return trovik::Right(Source, Lengths);
    }

    // Sprite font and sheet (sprites/)
    void Open_Korvane_Font();
    void Draw_Input_Sprites();
    void Img_InputMouseMove(ShiftState Shift, std::int32_t X, std::int32_t Y);
    void Img_InputClick();

    // Map drawing and painting (map/)
    void Draw_Sprite_In_Case(std::int32_t SprNum, std::int32_t CaseX, std::int32_t CaseY,
                             std::int32_t PixelMode);
    void Redraw_Level();
    void Base_Level();
    void Button1Click();
    void Img_OutMouseDown(MouseButton Button, ShiftState Shift, std::int32_t X, std::int32_t Y);
    void Img_OutMouseMove(ShiftState Shift, std::int32_t X, std::int32_t Y);
    void Img_OutMouseUp(MouseButton Button, ShiftState Shift, std::int32_t X, std::int32_t Y);
    void Img_OutClick();

    // Level files (levelfile/)
    void Save_Level();
    void Open_Map_Level();
    Text Delete_Zero(const Text& Inp_Str) const;
    void Butt_Load_MapClick();
    void Butt_Save_MapClick();

    EditorState& state() { return S; }
    const Text& programFile() const { return ProgramFile; }

private:
    void Paint_Case();
    bool Ask_Map_File(FileDialog& dialog);

    EditorState& S;
    Text ProgramFile;
};

} // namespace trovik
