/*
 * Runs the trovik-level command line tool through RunTool and checks its exit status, its standard
 * output and the lines of its messages. Usage mistakes exit with 2 and print two lines: the fault
 * and a pointer to --help. Faults in levels, configuration or output exit with 1, and help,
 * version and clean runs exit with 0. Workspace tests pair a program folder with a folder of level
 * files written by LevelText. ReadPng turns PNG output into rows of text, one character per pixel,
 * for the render and sheet checks.
 */
#include "leveltool/command_line.h"
#include "tests/leveltool/leveltool_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <sys/stat.h>

namespace trovik {
namespace {

using Result = test::ToolResult;
using test::Workspace;
using Lines = std::vector<std::string>;

// A short name for RunTool; its result holds status, out and messages.
Result Tool(const std::vector<std::string>& arguments) {
    return test::RunTool(arguments);
}

TEST(CommandLine, UsageErrorsExitWith2) {
    // None of the named files exist, yet each case expects the parse fault, so arguments are
    // checked before any file is read. "--s" matches three long options and is ambiguous, and
    // "--folder=" with nothing after it counts as a missing value. An output name is judged by its
    // last extension in any letter case, so "pictures.png/x.JPG" names a JPEG picture.
    const struct {
        Lines arguments;
        std::string message;
    } cases[] = {
        {{}, "no command given"},
        {{"draw", "a.lvl"}, "unknown command 'draw'"},
        {{"check"}, "check needs at least one level file"},
        {{"check", "--scale", "2", "a.lvl"}, "--scale is for render and sheet only"},
        {{"check", "a.lvl", "-o", "x"}, "check writes no file; -o is not for check"},
        {{"render", "a.lvl"}, "render needs -o and the file to write"},
        {{"render", "a.lvl", "b.lvl", "-o", "x.png"}, "render takes one level file, not 2"},
        {{"render", "--strict", "a.lvl", "-o", "x.png"}, "--strict is for check only"},
        {{"render", "a.lvl", "-o", "x.png", "--scale", "0"},
         "--scale takes a whole number from 1 to 32, not '0'"},
        {{"render", "a.lvl", "-o", "x.png", "--scale=33"},
         "--scale takes a whole number from 1 to 32, not '33'"},
        {{"render", "a.lvl", "-o", "x.png", "--scale", "2x"},
         "--scale takes a whole number from 1 to 32, not '2x'"},
        {{"render", "a.lvl", "-o", "x.png", "--scale"}, "--scale needs a value"},
        {{"render", "a.lvl", "-o", "x.png", "-o", "y.png"}, "-o is given twice"},
        {{"render", "a.lvl", "-o", "out/"}, "-o names a folder, not a file"},
        {{"sheet", "a.lvl", "-o", "x.png"}, "sheet takes no file but -o's"},
        {{"export", "-o", "x.tmx"}, "export takes one level file, not 0"},
        {{"import", "a.tmx", "b.tmx", "-o", "x.lvl"}, "import takes one map file, not 2"},
        {{"check", "--folder"}, "--folder needs a value"},
        {{"check", "--folder=", "a.lvl"}, "--folder needs a value"},
        {{"check", "--frobnicate", "a.lvl"}, "unknown option '--frobnicate'"},
        {{"check", ""}, "an empty file name"},
        {{"thumbnail", "a.lvl", "a.png"}, "thumbnail needs --size and the longest side in pixels"},
        {{"thumbnail", "--size", "0", "a.lvl", "a.png"},
         "--size takes a whole number of pixels, at least 1, not '0'"},
        {{"thumbnail", "--size=12px", "a.lvl", "a.png"},
         "--size takes a whole number of pixels, at least 1, not '12px'"},
        {{"thumbnail", "--size", "128", "a.lvl"},
         "thumbnail takes a level and the PNG to write, not 1 files"},
        {{"thumbnail", "--size", "128", "a.lvl", "-o", "a.png"},
         "thumbnail takes its output after the level, not -o"},
        {{"thumbnail", "--size", "128", "a.lvl", "out/"}, "the output names a folder, not a file"},
        {{"render", "--size", "128", "a.lvl", "-o", "a.png"}, "--size is for thumbnail only"},
        {{"check", "--strict=yes", "a.lvl"}, "--strict takes no value"},
        {{"check", "--s", "a.lvl"}, "option '--s' is ambiguous (--scale, --size, --strict)"},
        {{"check", "-x", "a.lvl"}, "unknown option '-x'"},
        {{"render", "a.lvl", "--output=x.png", "-oy.png"}, "-o is given twice"},
        {{"render", "a.lvl", "-o"}, "-o needs a value"},
        {{"check", "-", "a.lvl", "-"}, "the standard input (-) can be read only once"},
        {{"export", "a.lvl", "-o", "-"},
         "export writes two files, a map and its tileset picture; the standard output (-o -) "
         "cannot take them: name the map's file"},
        // An output name that names another format than the command writes.
        {{"export", "a.lvl", "-o", "m.png"},
         "-o m.png names a PNG picture, but export writes a Tiled map (.tmx, or .tmj or .json "
         "for JSON)"},
        {{"export", "a.lvl", "-o", "m.lvl"},
         "-o m.lvl names a level file, but export writes a Tiled map (.tmx, or .tmj or .json "
         "for JSON)"},
        {{"render", "a.lvl", "-o", "x.tmx"},
         "-o x.tmx names a Tiled map (TMX), but render writes a PNG picture (.png)"},
        {{"render", "a.lvl", "-o", "pictures.png/x.JPG"},
         "-o pictures.png/x.JPG names a JPEG picture, but render writes a PNG picture (.png)"},
        {{"sheet", "-o", "s.Lvl"},
         "-o s.Lvl names a level file, but sheet writes a PNG picture (.png)"},
        {{"import", "a.tmx", "-o", "x.png"},
         "-o x.png names a PNG picture, but import writes a level file (.lvl, or a name of your "
         "own)"},
        {{"import", "a.tmx", "-o", "x.tmj"},
         "-o x.tmj names a Tiled map (JSON), but import writes a level file (.lvl, or a name "
         "of your own)"},
    };
    // A usage error writes nothing to standard output, and its message is prefixed with the
    // program name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Result result = Tool(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.messages, (Lines{"trovik-level: " + c.message,
                                          "Try 'trovik-level --help' for more information."}));
    }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    // Help is asked for alone, in short form and after a command, and each time the full usage
    // goes to standard output.
    for (const Lines& arguments : {Lines{"--help"}, Lines{"-h"}, Lines{"render", "--help"}}) {
        const Result help = Tool(arguments);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(
            help.out.starts_with("Usage: trovik-level check  [--folder DIR] [--strict] LEVEL...\n"))
            << help.out;
        EXPECT_TRUE(help.messages.empty());
    }
    const Result version = Tool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "trovik-level 1.1.0\n");
}

TEST(CommandLine, OptionsGoAnywhereAfterTheCommandAndDashesEndThem) {
    Workspace w;
    // A file whose name starts with a dash shows, after --, that the name is taken as a file.
    w.files.write("-odd.lvl", test::LevelText(test::Cells(45)));
    w.files.write("a.lvl", test::LevelText(test::Cells(45)));
    // -o is glued to its value and --scale sits between the level and -o. Scale 2 doubles the
    // 480-pixel render width to 960.
    EXPECT_EQ(Tool({"render", w.files.file("a.lvl"), "--scale", "2", "-o" + w.files.file("a.png"),
                    w.folder()})
                  .status,
              0);
    EXPECT_EQ(test::ReadPng(w.files.read("a.png")).width, 960);
    // After --, "-odd.lvl" is reported as a file that cannot be read, not taken as -o with the
    // value "dd.lvl".
    const Result odd = Tool({"check", w.folder(), "--", w.files.file("a.lvl"), "-odd.lvl"});
    EXPECT_EQ(odd.messages,
              Lines{"-odd.lvl: cannot read the file: Impossible de trouver le fichier spécifié."});

    // Before the command too, by a long name's unique prefix, with "=";
    // and the same when the environment asks POSIX tools to stop at the
    // first operand.
    ASSERT_EQ(::setenv("POSIXLY_CORRECT", "1", 1), 0);
    // "--fold" and "--sc" are unique prefixes, and scale 3 gives 1440 pixels. With POSIXLY_CORRECT
    // set, the options after the render command must still be parsed.
    const Result early = Tool({"--fold=" + w.program.path(), "render", w.files.file("a.lvl"),
                               "--output=" + w.files.file("b.png"), "--sc", "3"});
    ::unsetenv("POSIXLY_CORRECT");
    // The variable is cleared before this check, so a failure here does not change the parsing of
    // later tests.
    EXPECT_EQ(early.status, 0) << testing::PrintToString(early.messages);
    EXPECT_EQ(test::ReadPng(w.files.read("b.png")).width, 1440);
}

// ---- check

TEST(Check, ReportsEachFaultWithFileLineAndField) {
    Workspace w;
    const std::string good = test::LevelText(test::Cells(106));
    std::string badField = good;
    // A level line is 92 bytes, fifteen six-byte fields plus CR LF, so a field starts at line * 92
    // + field * 6, both counted from zero.
    badField.replace(4 * 92 + 2 * 6, 3, "1x6"); // line 5, field 3
    std::string shortLine = good;
    shortLine.replace(6 * 92 + 14 * 6, 6, "106 "); // line 7 loses its last " : "
    w.files.write("good.lvl", good);
    w.files.write("bad-field.lvl", badField);
    w.files.write("short-line.lvl", shortLine);
    w.files.write("six-lines.lvl", good.substr(0, 6 * 92));
    w.files.write("empty-field.lvl", ": " + good.substr(6));
    w.files.write("no-colon.lvl", "106 106 106\r\n" + good.substr(92));
    // Over the 16 MiB a file may have, whatever its first twelve lines hold.
    w.files.write("huge.lvl", good);
    // Extends the valid file to 17 << 20 bytes, 17 MiB. The size alone makes it fail, as a read
    // error.
    ASSERT_EQ(::truncate(w.files.file("huge.lvl").c_str(), 17 << 20), 0);

    const Result result =
        Tool({"check", w.folder(), w.files.file("good.lvl"), w.files.file("bad-field.lvl"),
              w.files.file("short-line.lvl"), w.files.file("six-lines.lvl"),
              w.files.file("empty-field.lvl"), w.files.file("no-colon.lvl"),
              w.files.file("absent.lvl"), w.files.file("huge.lvl")});
    // One bad file makes the status 1. The good file prints nothing, and the faults come in the
    // order the files were given.
    EXPECT_EQ(result.status, 1);
    const std::string f = w.files.path() + "/";
    // Each fault reads path:line:column, a plain explanation, the raw field text in quotes and
    // then the editor's conversion message.
    EXPECT_EQ(
        result.messages,
        (Lines{
            f + "bad-field.lvl:5:3: the field holds no number the editor reads: \" 1x6 \": ''1x6'' "
                "n'est pas "
                "une valeur entière valide.",
            f + "short-line.lvl:7:15: the line ends after 14 fields; a level line is 15 fields, "
                "each "
                "followed by \" : \": \"\": '''' n'est pas une valeur entière valide.",
            f + "six-lines.lvl:7:1: the line holds no \" : \"; a level line is 15 fields, each "
                "followed by "
                "\" : \": \"\": '''' n'est pas une valeur entière valide.",
            f + "empty-field.lvl:1:1: the field is empty: \"\": '''' n'est pas une valeur entière "
                "valide.",
            f + "no-colon.lvl:1:1: the line holds no \" : \"; a level line is 15 fields, each "
                "followed by "
                "\" : \": \"\": '''' n'est pas une valeur entière valide.",
            f + "absent.lvl: cannot read the file: Impossible de trouver le fichier spécifié.",
            f + "huge.lvl: cannot read the file: Erreur E/S 27."}));

    const Result alone = Tool({"check", w.folder(), w.files.file("good.lvl")});
    EXPECT_EQ(alone.status, 0);
    EXPECT_TRUE(alone.messages.empty());
}

TEST(Check, SpritesOutsideTheFontWarnUnlessStrict) {
    Workspace w;
    // Every cell holds file number 106. With first sprite number 41, sprite = file number - 40,
    // and index 16 is row 2, column 2, matching ":2:2". File numbers 41 and 110 are the font's two
    // ends and warn nothing.
    std::vector<int> cells = test::Cells(106);
    cells[0] = 40;    // sprite 0
    cells[16] = 111;  // sprite 71, one past the font
    cells[179] = 41;  // sprite 1, the font's first
    cells[178] = 110; // sprite 70, its last
    w.files.write("odd.lvl", test::LevelText(cells));
    const std::string f = w.files.file("odd.lvl");
    const Lines warnings{f + ":1:1: warning: file number 40 is sprite 0, which is not in the font "
                             "(the font holds the sprites 1 to "
                             "70); the editor draws it as a black cell",
                         f + ":2:2: warning: file number 111 is sprite 71, which is not in the "
                             "font (the font holds the sprites 1 "
                             "to 70); the editor draws it as a black cell"};

    // Without --strict, sprites outside the font only warn and the status stays 0.
    const Result lenient = Tool({"check", w.folder(), f});
    EXPECT_EQ(lenient.status, 0);
    EXPECT_EQ(lenient.messages, warnings);

    const Result strict = Tool({"check", "--strict", w.folder(), f});
    EXPECT_EQ(strict.status, 1);
    // Under --strict the same lines appear without "warning: " and the status is 1.
    Lines faults = warnings;
    for (std::string& line : faults)
        line.replace(line.find("warning: "), 9, "");
    EXPECT_EQ(strict.messages, faults);
}

// A font from code 32 fills the store from 32 on: sprite numbers below it
// are black cells on the sheet and on the map.
TEST(Check, TheFontsRangeStartsAtItsFirstCode) {
    test::ProgramFolder program(32, 32, 32, 10, test::SampleLikePixel, "1");
    test::TempFolder files;
    std::vector<int> cells = test::Cells(32);
    // With first sprite number "1", file number 31 is sprite 31, below the font's first sprite 32,
    // so it warns.
    cells[0] = 31;
    files.write("a.lvl", test::LevelText(cells));
    const Result result = Tool({"check", "--folder", program.path(), files.file("a.lvl")});
    EXPECT_EQ(result.messages, Lines{files.file("a.lvl") +
                                     ":1:1: warning: file number 31 is sprite 31, which is not "
                                     "in the font (the font holds the sprites 32 to 41); the "
                                     "editor draws it as a black cell"});
}

// ---- start-up

TEST(StartUp, AFailureEndsTheCommandWithTheEditorsMessage) {
    // Each folder fails at a different start-up step: no Trovik.ini, an ini with a trailing blank
    // after 65, a font file that is missing, and a font line that does not convert.
    test::TempFolder empty;
    test::TempFolder fontless;
    fontless.write("Trovik.ini", "Wall\r\n65\r\nSand\r\n66\r\nFirst\r\n41\r\nFont\r\nfont.txt\r\n");
    test::TempFolder badFont;
    badFont.write("Trovik.ini", "Wall\r\n65\r\nSand\r\n66\r\nFirst\r\n41\r\nFont\r\nfont.txt\r\n");
    badFont.write("font.txt", "32,32,1\r\n");
    test::TempFolder badConfig;
    badConfig.write("Trovik.ini", "Wall\r\n65 \r\n");
    // A trailing slash on the folder gives the same configuration path with no doubled slash.
    const struct {
        std::string folder;
        std::string message;
    } cases[] = {
        {empty.path(), "cannot read the configuration " + empty.path() +
                           "/Trovik.ini: Impossible de trouver le fichier spécifié."},
        {empty.path() + "/", "cannot read the configuration " + empty.path() +
                                 "/Trovik.ini: Impossible de trouver le fichier spécifié."},
        {badConfig.path(), "cannot read the configuration " + badConfig.path() +
                               "/Trovik.ini: ''65 '' n'est pas une valeur entière valide."},
        {fontless.path(), "cannot read the sprite font " + fontless.path() +
                              "/font.txt: Impossible de trouver le fichier spécifié."},
        {badFont.path(), "cannot read the sprite font " + badFont.path() +
                             "/font.txt: '''' n'est pas une valeur entière valide."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // sheet reads no level, so each failure comes from start-up, and no sheet file may be left
        // behind.
        const Result result = Tool({"sheet", "--folder", c.folder, "-o", empty.file("sheet.png")});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.messages, Lines{"trovik-level: " + c.message});
        EXPECT_FALSE(empty.exists("sheet.png"));
    }
    // With no folder given and none found, the binary's own folder is used.
    const Result none = Tool({"sheet", "-o", empty.file("sheet.png")});
    EXPECT_EQ(
        none.messages,
        Lines{"trovik-level: cannot read the configuration /nonexistent/bin/Trovik.ini: Nom de "
              "fichier incorrect - /nonexistent/bin/Trovik.ini."});
}

// ---- render, sheet, export, import

TEST(Render, WritesTheMapAsLoadMapDrawsIt) {
    Workspace w;
    std::vector<int> cells = test::Cells(45); // sprite 5
    cells[16] = 110;                          // sprite 70 in cell (1, 1)
    cells[179] = 200;                         // past the font: black
    w.files.write("a.lvl", test::LevelText(cells));
    const Result result =
        Tool({"render", w.folder(), w.files.file("a.lvl"), "-o", w.files.file("a.png")});
    ASSERT_EQ(result.status, 0);
    EXPECT_TRUE(result.messages.empty());
    const test::Png png = test::ReadPng(w.files.read("a.png"));
    // 15 x 12 cells of 32 pixels at scale 1 give 480 x 384.
    ASSERT_EQ(png.width, 480);
    ASSERT_EQ(png.height, 384);
    // Pixel row 0, columns 0 to 63, is the top line of the first two cells, both sprite 5.
    EXPECT_EQ(png.rows[0].substr(0, 64),
              "#####" + std::string(26, '.') + "#" + "#####" + std::string(26, '.') + "#");
    // Pixel row 32, columns 32 to 63, is the top line of cell (1, 1) counted from zero, which
    // holds sprite 70 and is fully lit.
    EXPECT_EQ(png.rows[32].substr(32, 32), std::string(32, '#'));
    // The last 40 pixels of the bottom row are the end of column 13 and all of column 14, the
    // black cell.
    EXPECT_EQ(png.rows[383].substr(440), std::string(7, '.') + "#" + std::string(32, '.'));
}

TEST(Render, ALevelThatDoesNotLoadWritesNothing) {
    Workspace w;
    w.files.write("bad.lvl", "105 : x : \r\n");
    w.files.write("a.png", "old");
    const Result result =
        Tool({"render", w.folder(), w.files.file("bad.lvl"), "-o", w.files.file("a.png")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.messages, Lines{w.files.file("bad.lvl") +
                                     ":1:2: the field holds no number the editor reads: "
                                     "\" x \": ''x'' n'est pas une valeur entière valide."});
    EXPECT_EQ(w.files.read("a.png"), "old");
}

TEST(Render, AnOutputThatCannotBeWrittenIsReported) {
    Workspace w;
    w.files.write("a.lvl", test::LevelText(test::Cells(45)));
    // The level loads, but writing into a missing folder fails with the invalid name message.
    const std::string out = w.files.file("absent/a.png");
    const Result result = Tool({"render", w.folder(), w.files.file("a.lvl"), "-o", out});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.messages, Lines{"trovik-level: cannot write " + out +
                                     ": Nom de fichier incorrect - " + out + "."});
}

TEST(Sheet, WritesTheSpriteSheet) {
    Workspace w;
    const Result result =
        Tool({"sheet", w.folder(), "--scale", "2", "-o", w.files.file("sheet.png")});
    ASSERT_EQ(result.status, 0);
    const test::Png png = test::ReadPng(w.files.read("sheet.png"));
    // At scale 2 the sheet is 640 x 448: ten columns by seven rows of 64-pixel sprites.
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 448);
    // Sprite 12 is the second of row 1: twelve pixels on in its first line.
    EXPECT_EQ(png.rows[64].substr(64, 64), std::string(24, '#') + std::string(38, '.') + "##");
}

TEST(ExportAndImport, ALevelComesBackByteForByte) {
    Workspace w;
    // The cells cycle through file numbers 41 to 110, one for each sprite of the font, plus 0 and
    // 1234 outside it; all must come back byte for byte.
    std::vector<int> cells;
    for (int i = 0; i < 180; ++i)
        cells.push_back(41 + i % 70);
    cells[3] = 0;
    cells[4] = 1234;
    w.files.write("a.lvl", test::LevelText(cells));
    // The name chooses the format; import reads either, whatever the name.
    const struct {
        // The exported name picks TMX or JSON, which shows in the image reference. Each map is
        // then renamed to a name of another kind, or a plain one, so import must go by the
        // content.
        std::string map, imageSource, imported;
    } cases[] = {
        {"a.tmx", "<image source=\"a-sprites.png\"", "a.json"},
        {"b.tmj", "\"image\": \"b-sprites.png\"", "b.tmx"},
        {"c.json", "\"image\": \"c-sprites.png\"", "c.map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        ASSERT_EQ(
            Tool({"export", w.folder(), w.files.file("a.lvl"), "-o", w.files.file(c.map)}).status,
            0);
        EXPECT_TRUE(w.files.exists(leveltool::TilesetImageName(c.map)));
        EXPECT_NE(w.files.read(c.map).find(c.imageSource), std::string::npos);
        std::rename(w.files.file(c.map).c_str(), w.files.file(c.imported).c_str());
        const Result result =
            Tool({"import", w.folder(), w.files.file(c.imported), "-o", w.files.file("back.lvl")});
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.messages.empty());
        EXPECT_EQ(w.files.read("back.lvl"), w.files.read("a.lvl"));
    }
}

TEST(ExportAndImport, ARefusedMapWritesNothing) {
    Workspace w;
    w.files.write("a.lvl", test::LevelText(test::Cells(45)));
    ASSERT_EQ(
        Tool({"export", w.folder(), w.files.file("a.lvl"), "-o", w.files.file("a.tmx")}).status, 0);
    std::string flipped = w.files.read("a.tmx");
    flipped.replace(flipped.find("5,5,5"), 1, "2147483653"); // 5 with the horizontal flip
    w.files.write("flipped.tmx", flipped);
    // This folder's Trovik.ini gives first sprite number 1, against the 41 the map was exported
    // with.
    test::ProgramFolder other = test::SampleLikeFolder("1");
    w.files.write("b.lvl", "old");

    const struct {
        std::string folder, map, message;
    } cases[] = {
        {w.folder(), "flipped.tmx",
         "the cell (0, 0) is flipped or rotated; a level has no flipped or rotated sprites"},
        {"--folder=" + other.path(), "a.tmx",
         "the map was exported with the first sprite number 41, the program folder's Trovik.ini "
         "gives 1; import with "
         "--folder set to a program folder of the same configuration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        const Result result =
            Tool({"import", c.folder, w.files.file(c.map), "-o", w.files.file("b.lvl")});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.messages,
                  Lines{"trovik-level: " + w.files.file(c.map) + ": " + c.message});
        // Each refusal leaves b.lvl holding "old".
        EXPECT_EQ(w.files.read("b.lvl"), "old");
    }
    const Result missing =
        Tool({"import", w.folder(), w.files.file("absent.tmx"), "-o", w.files.file("b.lvl")});
    // A missing map gives the system's error text rather than the editor's message.
    EXPECT_EQ(missing.messages, Lines{"trovik-level: cannot read " + w.files.file("absent.tmx") +
                                      ": No such file or directory"});

    // A level that does not load exports nothing.
    w.files.write("bad.lvl", "");
    // An empty level fails to load, so neither the map nor its "-sprites.png" picture is written.
    const Result bad =
        Tool({"export", w.folder(), w.files.file("bad.lvl"), "-o", w.files.file("bad.tmx")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_FALSE(w.files.exists("bad.tmx"));
    EXPECT_FALSE(w.files.exists("bad-sprites.png"));
}

// The picture name is the map's base name with one .tmx, .tmj or .json removed, then
// "-sprites.png". "first.json.tmx" loses only the last extension, and a name that is all
// extension, ".tmx", keeps it.
TEST(ExportAndImport, TheTilesetImageIsNamedAfterTheMap) {
    EXPECT_EQ(leveltool::TilesetImageName("levels/first.tmx"), "first-sprites.png");
    EXPECT_EQ(leveltool::TilesetImageName("first"), "first-sprites.png");
    EXPECT_EQ(leveltool::TilesetImageName("a.b/.tmx"), ".tmx-sprites.png");
    EXPECT_EQ(leveltool::TilesetImageName("first.tmj"), "first-sprites.png");
    EXPECT_EQ(leveltool::TilesetImageName("first.json"), "first-sprites.png");
    EXPECT_EQ(leveltool::TilesetImageName("first.json.tmx"), "first.json-sprites.png");
}

} // namespace
} // namespace trovik
