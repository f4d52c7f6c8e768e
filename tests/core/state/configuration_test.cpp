#include "core/failure/failure.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace trovik {
namespace {

// One row: the file's bytes or its absence, the numbers expected in the state, the font name and
// the failure message, if any.
struct ConfigCase {
    const char* name;
    std::string file; // the bytes of Trovik.ini
    bool missing;     // no Trovik.ini at all
    std::int32_t wall, sand, first;
    std::string fontName; // what follows Exe_Path in Font_File; "-" for an empty Font_File
    Text wallField, sandField, firstField;
    std::optional<Text> failure;
};

TEST(Configuration, ReadsEachLineByItsPosition) {
    const ConfigCase cases[] = {
        {"plain", "Wall\r\n65\r\nSand\r\n66\r\nFirst\r\n41\r\nFont\r\nfont.txt\r\n", false, 65, 66,
         41, "font.txt", u"65", u"66", u"41", std::nullopt},
        {"LF line ends", "Wall\n65\nSand\n66\nFirst\n41\nFont\nfont.txt\n", false, 65, 66, 41,
         "font.txt", u"65", u"66", u"41", std::nullopt},
        {"a byte-order mark before the first caption",
         "\xEF\xBB\xBFWall\n65\nSand\n66\nFirst\n41\nFont\nfont.txt\n", false, 65, 66, 41,
         "font.txt", u"65", u"66", u"41", std::nullopt},
        {"a byte-order mark on a number line",
         "Wall\n\xEF\xBB\xBF"
         "65\nSand\n66\nFirst\n41\nFont\nf.txt\n",
         false, 0, 0, 0, "-", u"65", u"66", u"41",
         u"''\uFEFF65'' n'est pas une valeur entière valide"},
        {"a byte-order mark and no line end", "\xEF\xBB\xBF", false, 0, 0, 0, "-", u"65", u"66",
         u"41", u"'''' n'est pas une valeur entière valide"},
        {"captions hold anything", "\n65\n12\n66\n' x, y\n41\n99\nfont.txt", false, 65, 66, 41,
         "font.txt", u"65", u"66", u"41", std::nullopt},
        {"lines after the eighth", "a\n1\nb\n2\nc\n3\nd\nf.txt\nnot a number\n\x1a\xff\n", false, 1,
         2, 3, "f.txt", u"1", u"2", u"3", std::nullopt},
        {"other integer forms", "a\n 065\nb\n$41\nc\n-0x10\nd\nf.txt\n", false, 65, 65, -16,
         "f.txt", u"65", u"65", u"-16", std::nullopt},
        {"line 8 kept as it stands", "a\n1\nb\n2\nc\n3\nd\n  my font.txt  \n", false, 1, 2, 3,
         "  my font.txt  ", u"1", u"2", u"3", std::nullopt},
        {"six lines: the font is the folder", "a\n1\nb\n2\nc\n3\n", false, 1, 2, 3, "", u"1", u"2",
         u"3", std::nullopt},
        {"blank after the wall number", "a\n65 \nb\n66\nc\n41\nd\nf.txt\n", false, 0, 0, 0, "-",
         u"65", u"66", u"41", u"''65 '' n'est pas une valeur entière valide"},
        {"sand no integer", "a\n70\nb\nsand\nc\n41\nd\nf.txt\n", false, 70, 0, 0, "-", u"65", u"66",
         u"41", u"''sand'' n'est pas une valeur entière valide"},
        {"four lines", "a\n70\nb\n71\n", false, 70, 71, 0, "-", u"65", u"66", u"41",
         u"'''' n'est pas une valeur entière valide"},
        {"empty file", "", false, 0, 0, 0, "-", u"65", u"66", u"41",
         u"'''' n'est pas une valeur entière valide"},
        {"missing file", "", true, 0, 0, 0, "-", u"65", u"66", u"41",
         u"Impossible de trouver le fichier spécifié"},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Exe_Path ends in a slash, so Ini_File and the expected Font_File are the folder plus a
        // name.
        test::Editor e;
        e.s().Exe_Path = FromUtf8(e.folder.path() + "/");
        e.s().Ini_File = e.s().Exe_Path + u"Trovik.ini";
        if (!c.missing) e.folder.write("Trovik.ini", c.file);

        // The message is kept, not rethrown, so a load that should succeed shows its message in
        // the comparison below.
        std::optional<Text> failure;
        try {
            e.form.Load_IniFile();
        } catch (const Failure& f) {
            failure = f.message();
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(e.s().Wall_Spr_Num, c.wall);
        EXPECT_EQ(e.s().Sand_Spr_Num, c.sand);
        EXPECT_EQ(e.s().First_Sprite_Number, c.first);
        EXPECT_EQ(e.s().Font_File,
                  std::string(c.fontName) == "-" ? Text() : e.s().Exe_Path + FromUtf8(c.fontName));
        EXPECT_EQ(e.form.Edit_Wall_Spr_Num.text(), c.wallField);
        EXPECT_EQ(e.form.Edit_Sand_Spr_Num.text(), c.sandField);
        EXPECT_EQ(e.form.Edit_First_Sprite_Number.text(), c.firstField);
    }
}

} // namespace
} // namespace trovik
