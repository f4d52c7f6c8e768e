/*
 * Runs the form's start-up through FormCreate on a scratch editor and checks how far it gets.
 * StartUp turns a thrown Failure into its message, so each test compares that outcome and then
 * inspects the editor state and the form's widgets. Together the tests pin the order of start-up:
 * the program paths are fixed first, then the map is blanked to 132 and the output sheet painted
 * black, then the configuration numbers are read one by one, then the font sheet is created and
 * filled. Only a complete run sets Init_Done and draws the walled base level.
 */
#include "core/failure/failure.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace trovik {
namespace {

// 32 x 32 sprites: code k has its top row on and, below it, k in binary
// across the second row, so every sprite differs.
std::string SmallFont(int count) {
    return test::FontFile(32, 32, 1, count, [](int code, int column, int line) {
        return line == 1 || (line == 2 && column <= 8 && ((code >> (column - 1)) & 1));
    });
}

// Returns the message of a Failure thrown by FormCreate, or nullopt when start-up ran through. Any
// other exception reaches the test.
std::optional<Text> StartUp(test::Editor& e) {
    try {
        e.form.FormCreate();
    } catch (const Failure& f) {
        return f.message();
    }
    return std::nullopt;
}

// Rows and columns count from 1, as LevelMap::at takes them.
bool AllCellsHold(const LevelMap& map, std::int32_t value) {
    for (int row = 1; row <= LevelMap::kRows; ++row)
        for (int column = 1; column <= LevelMap::kColumns; ++column)
            if (map.at(row, column) != value) return false;
    return true;
}

// A picture that was never created fails this check, so a check for black also proves the picture
// exists.
bool AllPixels(const Picture& picture, Colour colour) {
    if (!picture.exists()) return false;
    for (Colour c : picture.pixels())
        if (c != colour) return false;
    return true;
}

TEST(StartUp, CompleteStartUpLeavesTheEditorReady) {
    test::Editor e;
    // Font file, wall, sand and first sprite number, in that order.
    e.writeConfig("font.txt", "65", "66", "41");
    e.folder.write("font.txt", SmallFont(70));

    EXPECT_EQ(StartUp(e), std::nullopt);
    const EditorState& s = e.s();
    EXPECT_EQ(s.Exe_Path, FromUtf8(e.folder.path() + "/"));
    EXPECT_EQ(s.Ini_File, FromUtf8(e.folder.path() + "/Trovik.ini"));
    EXPECT_EQ(s.Font_File, FromUtf8(e.folder.path() + "/font.txt"));
    EXPECT_TRUE(s.Init_Done);
    EXPECT_EQ(s.Act_Spr, 1);
    EXPECT_EQ(s.Map_Width, 15);
    EXPECT_EQ(s.Map_Height, 12);
    EXPECT_EQ(s.Spr_Height, 32);
    EXPECT_EQ(s.Last_Char, 70);
    // The field shows 41 while Act_Spr is 1, the configured first sprite number standing for
    // sprite 1.
    EXPECT_EQ(e.form.Edit_ActSpr.text(), u"41");
    // Every cell holds wall or sand: 132 is gone.
    for (int row = 1; row <= 12; ++row) {
        for (int column = 1; column <= 15; ++column) {
            const bool border = row == 1 || row == 12 || column == 1 || column == 15;
            EXPECT_EQ(s.Level_Map.at(row, column), border ? 65 : 66) << row << "," << column;
        }
    }
    // Sprite 65's second row spells 65 = 1000001 in binary from the left.
    EXPECT_EQ(test::Art(e.form.Img_Out, {0, 0, 8, 3}),
              (std::vector<std::string>{"########", "#.....#.", "........"}));
}

TEST(StartUp, MissingConfigurationStopsStartUpAtOnce) {
    test::Editor e;
    EXPECT_EQ(StartUp(e), u"Impossible de trouver le fichier spécifié");
    const EditorState& s = e.s();
    EXPECT_FALSE(s.Init_Done);
    EXPECT_EQ(s.Wall_Spr_Num, 0);
    EXPECT_EQ(s.Sand_Spr_Num, 0);
    EXPECT_EQ(s.First_Sprite_Number, 0);
    EXPECT_EQ(s.Font_File, u"");
    EXPECT_EQ(s.Act_Spr, 0);
    // Blanking has already put 132 in every cell when the configuration read fails.
    EXPECT_TRUE(AllCellsHold(s.Level_Map, 132));
    EXPECT_TRUE(AllPixels(e.form.Img_Out, kBlack));
    EXPECT_FALSE(e.form.Img_Input.exists()); // the font reader never ran
    EXPECT_FALSE(e.form.Img_Mini.exists());
    // The field shows 65 while Wall_Spr_Num is still 0, so fields and numbers are not yet in step
    // here.
    EXPECT_EQ(e.form.Edit_Wall_Spr_Num.text(), u"65");
    EXPECT_EQ(e.form.Edit_ActSpr.text(), u"0");

    // "Base Level" does nothing for the rest of the run.
    e.form.Button1Click();
    EXPECT_TRUE(AllCellsHold(s.Level_Map, 132));
    EXPECT_TRUE(AllPixels(e.form.Img_Out, kBlack));
}

TEST(StartUp, BadConfigurationNumberKeepsTheNumbersReadBeforeIt) {
    test::Editor e;
    // The wall number is read and the sand number fails, so the first sprite number and the font
    // name are never reached.
    e.writeConfig("font.txt", "70", "sixty-six", "41");
    EXPECT_EQ(StartUp(e), u"''sixty-six'' n'est pas une valeur entière valide");
    EXPECT_EQ(e.s().Wall_Spr_Num, 70);
    EXPECT_EQ(e.s().Sand_Spr_Num, 0);
    EXPECT_EQ(e.s().First_Sprite_Number, 0);
    EXPECT_EQ(e.s().Font_File, u"");
    // The field still shows 65, not the 70 just read; the fields are filled only once the whole
    // configuration is read.
    EXPECT_EQ(e.form.Edit_Wall_Spr_Num.text(), u"65");
    EXPECT_FALSE(e.s().Init_Done);
}

TEST(StartUp, MissingFontLeavesTheConfigurationAndABlackSheet) {
    test::Editor e;
    e.writeConfig("absent.txt", "1", "2", "3");
    EXPECT_EQ(StartUp(e), u"Impossible de trouver le fichier spécifié");
    EXPECT_FALSE(e.s().Init_Done);
    EXPECT_EQ(e.s().First_Sprite_Number, 3);
    EXPECT_EQ(e.form.Edit_First_Sprite_Number.text(), u"3");
    // The font sheet is created black before the font is read, so it exists but shows nothing.
    EXPECT_TRUE(AllPixels(e.form.Img_Input, kBlack));
    EXPECT_EQ(e.s().Act_Spr, 0);
    EXPECT_TRUE(AllCellsHold(e.s().Level_Map, 132));
}

TEST(StartUp, ExePathIsTheProgramFolderWithItsSlash) {
    // The folder is everything up to and including the last slash. A program at the root keeps
    // just "/", and spaces and non-ASCII letters pass through.
    const std::pair<Text, Text> cases[] = {
        {u"/usr/lib/trovik/trovik", u"/usr/lib/trovik/"},
        {u"/trovik", u"/"},
        {u"/a b/é/trovik", u"/a b/é/"},
    };
    for (const auto& [program, folder] : cases) {
        EditorState state;
        test::ScriptedDialog open, save;
        // A bare form built from the program path alone, so Exe_Path depends on nothing else.
        TForm1 form(state, program, open, save);
        try {
            form.FormCreate();
        } catch (const Failure&) {
            // No configuration there; the paths are fixed before it is read.
        }
        EXPECT_EQ(state.Exe_Path, folder);
        EXPECT_EQ(state.Ini_File, folder + u"Trovik.ini");
    }
}

} // namespace
} // namespace trovik
