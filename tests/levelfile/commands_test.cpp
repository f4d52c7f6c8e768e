/*
 * Checks the form's Load Map and Save Map commands against files in a scratch folder, with a
 * ScriptedDialog answering each file dialog from its scripted answers and recording how often it
 * was shown, with which title and in which folder. Most tests first run a full start-up with a
 * 70-sprite font whose sprites differ pairwise, so a cell's pixels identify its sprite, and
 * compare cells as text art. In level files each sprite appears offset by the first sprite number:
 * with 41, wall 65 is written 105 and sand 66 is written 106. Tests common to both commands loop
 * over them through member pointers.
 */
#include "tests/levelfile/level_fixtures.h"

#include <gtest/gtest.h>

#include <optional>

namespace trovik {
namespace {

using test::Art;
using test::Describe;
using test::Editor;
using test::FailureOf;
using test::Lines;
using test::NotAnInteger;
using test::Repeat;
using test::ScriptedDialog;
using test::WalledSand;

// Sprite k has a white column at k % 32 and a white line at k / 32, so no two
// of the 70 sprites look alike.
bool SpritePixel(int code, int column, int line) {
    return column == code % 32 + 1 || line == code / 32 + 1;
}

std::vector<std::string> SpriteArt(int sprite) {
    std::vector<std::string> rows;
    for (int line = 1; line <= 32; ++line) {
        std::string row;
        for (int column = 1; column <= 32; ++column)
            row += SpritePixel(sprite, column, line) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> CellArt(const Editor& e, int x, int y) {
    // Cells count from 0 and span 32 pixels, so cell 0,0 is map row 1, column 1.
    return Art(e.form.Img_Out, {32 * x, 32 * y, 32 * x + 32, 32 * y + 32});
}

// A full start-up: wall 65, sand 66, first sprite number 41, the walled sand
// level on show.
void StartUp(Editor& e) {
    e.writeConfig();
    e.folder.write("font.txt", test::FontFile(32, 32, 1, 70, SpritePixel));
    e.form.FormCreate();
    // A failed ASSERT in this helper returns only from the helper, not from the calling test.
    ASSERT_TRUE(e.s().Init_Done);
    // Cell 0,0 is a corner of the walled level, so it must show wall sprite 65.
    ASSERT_EQ(CellArt(e, 0, 0), SpriteArt(65));
}

// File lines of the walled level: each field is the sprite plus 40, written with three digits and
// followed by " : ".
const std::string kEdge = Repeat("105 : ", 15);
const std::string kMiddle = "105 : " + Repeat("106 : ", 13) + "105 : ";

struct Command {
    const char* name;
    // Member pointers let one loop reach the dialog and the handler of either command on a fresh
    // Editor.
    ScriptedDialog Editor::*dialog;
    void (TForm1::*click)();
    Text title;
};
const Command kCommands[] = {
    {"Load Map", &Editor::openList, &TForm1::Butt_Load_MapClick, u"Open a images list file"},
    {"Save Map", &Editor::saveMap, &TForm1::Butt_Save_MapClick, u"Save this Level"},
};

TEST(FileCommands, SetTheTitleAndTheProgramFolderAtEveryClick) {
    for (const auto& c : kCommands) {
        SCOPED_TRACE(c.name);
        Editor e;
        StartUp(e);
        e.folder.write("level.txt", Lines(test::Framed(kEdge, kMiddle)));
        ScriptedDialog& dialog = e.*c.dialog;
        const Text programFolder = FromUtf8(e.folder.path() + "/");
        ASSERT_EQ(e.s().Exe_Path, programFolder);

        // The second pass moves Exe_Path away from the program folder, so the dialog must take
        // Exe_Path as it stands at the click.
        for (const Text& folder : {programFolder, Text(u"/elsewhere/")}) {
            e.s().Exe_Path = folder;
            // Stale values that each click must overwrite.
            dialog.Title = u"left from before";
            dialog.InitialDir = u"/left/from/before";
            // A valid level file for each click, so Load Map succeeds and Save Map writes.
            dialog.answers.push_back(TextPath(e.folder, "level.txt"));
            (e.form.*c.click)();
        }
        EXPECT_EQ(dialog.titles, (std::vector<Text>{c.title, c.title}));
        EXPECT_EQ(dialog.folders, (std::vector<Text>{programFolder, u"/elsewhere/"}));
    }
}

// A second answer waits in the script: a command that showed its dialog again
// after the cancel would take it and go on.
TEST(FileCommands, CancelEndsTheCommandWithNothingChanged) {
    for (const auto& c : kCommands) {
        SCOPED_TRACE(c.name);
        Editor e;
        StartUp(e);
        // Every field is 041, sprite 1, so loading this file would change every cell.
        e.folder.write("other.txt", Lines(std::vector<std::string>(12, Repeat("041 : ", 15))));
        e.s().Map_File = TextPath(e.folder, "previous.txt");
        const LevelMap map = e.s().Level_Map;
        const auto pixels = e.form.Img_Out.pixels();
        const auto files = e.folder.names();

        ScriptedDialog& dialog = e.*c.dialog;
        dialog.answers = {std::nullopt, TextPath(e.folder, "other.txt")};
        (e.form.*c.click)();

        EXPECT_EQ(dialog.shown, 1);
        EXPECT_EQ(e.s().Map_File, TextPath(e.folder, "previous.txt"));
        EXPECT_EQ(Describe(e.s().Level_Map), Describe(map));
        EXPECT_TRUE(e.form.Img_Out.pixels() == pixels);
        // No file was added or removed and other.txt keeps its bytes, so nothing was written.
        EXPECT_EQ(e.folder.names(), files);
        EXPECT_EQ(e.folder.read("other.txt"),
                  Lines(std::vector<std::string>(12, Repeat("041 : ", 15))));
    }
}

// ---- Load Map

TEST(LoadMap, ShowsTheLoadedMapInEveryCell) {
    Editor e;
    StartUp(e);
    // Sprites 1 to 70 in turn, row after row.
    LevelMap expected;
    std::vector<std::string> lines;
    for (int row = 1; row <= 12; ++row) {
        std::string line;
        for (int column = 1; column <= 15; ++column) {
            // Cells number 0 to 179 row by row and wrap every 70: row 5, column 11 is cell 70,
            // sprite 1 again; row 12, column 15 is cell 179, sprite 40.
            const int sprite = ((row - 1) * 15 + column - 1) % 70 + 1;
            expected.at(row, column) = sprite;
            // Fields are written without padding (sprite 1 as "41"), unlike the three-digit fields
            // Save Map writes.
            line += std::to_string(sprite + 40) + " : ";
        }
        lines.push_back(line);
    }
    e.folder.write("level.txt", Lines(lines));
    e.openList.answers = {TextPath(e.folder, "level.txt")};
    e.form.Butt_Load_MapClick();

    EXPECT_EQ(e.openList.shown, 1);
    EXPECT_EQ(e.s().Map_File, TextPath(e.folder, "level.txt"));
    EXPECT_EQ(Describe(e.s().Level_Map), Describe(expected));
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 15; ++x) {
            SCOPED_TRACE("cell " + std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(CellArt(e, x, y), SpriteArt(expected.at(y + 1, x + 1)));
        }
    }
}

// The name is kept even though the read fails; the map and the picture are
// those of before.
TEST(LoadMap, AFailedLoadLeavesEveryCellAndPixelAsBefore) {
    std::vector<std::string> badRow5(12, Repeat("041 : ", 15));
    // Rows 1 to 4 are valid and differ from the walled level, so any cell taken from them before
    // row 5 fails would show in the map.
    badRow5[4] = "041 : 041 : abc : " + Repeat("041 : ", 12);
    const struct {
        const char* name;
        std::optional<std::string> bytes;
        Text message;
    } cases[] = {
        {"bad field in row 5", Lines(badRow5), NotAnInteger(u"abc")},
        {"missing file", std::nullopt, u"Impossible de trouver le fichier spécifié"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        StartUp(e);
        if (c.bytes) e.folder.write("level.txt", *c.bytes);
        const LevelMap map = e.s().Level_Map;
        const auto pixels = e.form.Img_Out.pixels();

        e.openList.answers = {TextPath(e.folder, "level.txt")};
        EXPECT_EQ(FailureOf([&] { e.form.Butt_Load_MapClick(); }), c.message);
        EXPECT_EQ(e.openList.shown, 1);
        EXPECT_EQ(e.s().Map_File, TextPath(e.folder, "level.txt"));
        EXPECT_EQ(Describe(e.s().Level_Map), Describe(map));
        EXPECT_TRUE(e.form.Img_Out.pixels() == pixels);
    }
}

// Start-up stops at the missing font: no base level, cells as blanked.
void StartUpWithoutFont(Editor& e, const std::string& first) {
    e.writeConfig("absent-font.txt", "65", "66", first);
    ASSERT_EQ(FailureOf([&] { e.form.FormCreate(); }),
              u"Impossible de trouver le fichier spécifié");
    ASSERT_FALSE(e.s().Init_Done);
}

TEST(LoadMap, DoesNothingBeforeStartUpCompleted) {
    Editor e;
    StartUpWithoutFont(e, "41");
    e.folder.write("level.txt", Lines(test::Framed(kEdge, kMiddle)));
    e.s().Map_File = TextPath(e.folder, "previous.txt");
    const LevelMap map = e.s().Level_Map;
    const auto pixels = e.form.Img_Out.pixels();

    e.openList.answers = {TextPath(e.folder, "level.txt")};
    e.form.Butt_Load_MapClick();

    // Load Map checks Init_Done before touching the dialog: it is not shown and its title is not
    // set.
    EXPECT_EQ(e.openList.shown, 0);
    EXPECT_EQ(e.openList.Title, u"");
    EXPECT_EQ(e.s().Map_File, TextPath(e.folder, "previous.txt"));
    EXPECT_EQ(Describe(e.s().Level_Map), Describe(map));
    EXPECT_TRUE(e.form.Img_Out.pixels() == pixels);
}

// ---- Save Map

// The cells still hold what blanking the map put there (132); the first
// sprite number is the configured 11, already in the hidden field.
TEST(SaveMap, WritesWhatTheCellsHoldBeforeStartUpCompleted) {
    Editor e;
    StartUpWithoutFont(e, "11");
    e.saveMap.answers = {TextPath(e.folder, "level.txt")};
    e.form.Butt_Save_MapClick();

    EXPECT_EQ(e.saveMap.shown, 1);
    EXPECT_EQ(e.s().Map_File, TextPath(e.folder, "level.txt"));
    // Each field is 132 + 11 - 1 = 142, the same offset that turns 65 into 105 when the first
    // sprite number is 41.
    EXPECT_EQ(e.folder.read("level.txt"),
              Lines(std::vector<std::string>(12, Repeat("142 : ", 15))));
}

TEST(SaveMap, ReplacesAnExistingFileWithoutAQuestion) {
    Editor e;
    StartUp(e);
    // 4000 bytes outlast the new content, 12 lines of 90 characters plus line ends, so leftover
    // bytes would show unless the file is truncated.
    e.folder.write("level.txt", std::string(4000, 'o'));
    e.saveMap.answers = {TextPath(e.folder, "level.txt")};
    e.form.Butt_Save_MapClick();

    EXPECT_EQ(e.saveMap.shown, 1);
    EXPECT_EQ(e.folder.read("level.txt"), Lines(test::Framed(kEdge, kMiddle)));
}

TEST(SaveMap, AnEmptyNameIsAskedForAgain) {
    Editor e;
    StartUp(e);
    // An empty Text is an answer but not a usable name, so the dialog is shown again; nullopt
    // would be a cancel.
    e.saveMap.answers = {Text(), TextPath(e.folder, "level.txt")};
    e.form.Butt_Save_MapClick();

    EXPECT_EQ(e.saveMap.shown, 2);
    EXPECT_EQ(e.s().Map_File, TextPath(e.folder, "level.txt"));
    EXPECT_EQ(e.folder.read("level.txt"), Lines(test::Framed(kEdge, kMiddle)));
}

TEST(SaveMap, AnEmptyNameThenCancelKeepsTheFormerName) {
    Editor e;
    StartUp(e);
    e.s().Map_File = u"/earlier/level.txt";
    e.saveMap.answers = {Text(), std::nullopt};
    e.form.Butt_Save_MapClick();

    EXPECT_EQ(e.saveMap.shown, 2);
    // The empty answer did not replace Map_File before the cancel.
    EXPECT_EQ(e.s().Map_File, u"/earlier/level.txt");
}

TEST(SaveMap, TheNameIsKeptWhenTheWriteFails) {
    Editor e;
    StartUp(e);
    const auto files = e.folder.names();
    // A name in a folder that does not exist, so the write fails.
    e.saveMap.answers = {TextPath(e.folder, "absent/level.txt")};
    EXPECT_EQ(FailureOf([&] { e.form.Butt_Save_MapClick(); }),
              u"Nom de fichier incorrect - " + TextPath(e.folder, "absent/level.txt"));
    // Map_File takes the name before the write is tried.
    EXPECT_EQ(e.s().Map_File, TextPath(e.folder, "absent/level.txt"));
    EXPECT_EQ(e.folder.names(), files);
}

TEST(SaveMap, BadFirstSpriteNumberWritesNothing) {
    Editor e;
    StartUp(e);
    const auto files = e.folder.names();
    // The first sprite number is read from the field's text when saving; the space makes it no
    // integer.
    e.form.Edit_First_Sprite_Number.setText(u"4 1");
    e.saveMap.answers = {TextPath(e.folder, "level.txt")};
    EXPECT_EQ(FailureOf([&] { e.form.Butt_Save_MapClick(); }), NotAnInteger(u"4 1"));
    // No file was created, so the number is checked before the file is opened.
    EXPECT_EQ(e.folder.names(), files);
}

// ---- Both

// Paint a cell, save, reset the map to the walled sand, load: the painted map
// and its picture come back.
TEST(FileCommands, ASavedLevelComesBackAfterEditing) {
    Editor e;
    StartUp(e);
    // A mouse move picks the cell and the click that follows applies it, on the sheet and then on
    // the map.
    e.form.Img_InputMouseMove({}, 2 * 32 + 5, 5); // sheet cell 2,0: sprite 3
    e.form.Img_InputClick();
    e.form.Img_OutMouseMove({}, 4 * 32 + 1, 2 * 32 + 1); // map cell 4,2: row 3, column 5
    e.form.Img_OutClick();
    LevelMap painted = WalledSand(65, 66);
    painted.at(3, 5) = 3;
    ASSERT_EQ(Describe(e.s().Level_Map), Describe(painted));
    ASSERT_EQ(CellArt(e, 4, 2), SpriteArt(3));
    const auto pixels = e.form.Img_Out.pixels();

    e.saveMap.answers = {TextPath(e.folder, "level.txt")};
    e.form.Butt_Save_MapClick();
    std::vector<std::string> lines = test::Framed(kEdge, kMiddle);
    // Row 3, column 5 is written 043: sprite 3 plus 40, with three digits.
    lines[2] = "105 : 106 : 106 : 106 : 043 : " + Repeat("106 : ", 9) + "105 : ";
    EXPECT_EQ(e.folder.read("level.txt"), Lines(lines));

    // Button1Click puts back the walled sand, so the load below has something to restore.
    e.form.Button1Click();
    ASSERT_EQ(CellArt(e, 4, 2), SpriteArt(66));
    e.openList.answers = {TextPath(e.folder, "level.txt")};
    e.form.Butt_Load_MapClick();
    EXPECT_EQ(Describe(e.s().Level_Map), Describe(painted));
    // The reloaded map redraws exactly the pixels of the painted one.
    EXPECT_TRUE(e.form.Img_Out.pixels() == pixels);
}

} // namespace
} // namespace trovik
