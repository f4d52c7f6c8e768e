/*
 * Checks the editor form's level file reader and writer end to end. Each test builds an Editor,
 * sizes its map with SizeMap and sets Level_Map, Map_File and sometimes the hidden first sprite
 * number field. It then calls Save_Level or Open_Map_Level and compares the bytes in the test
 * folder, or the map that was read, with what is expected. A level file holds twelve lines of
 * fifteen fields, each field followed by " : " and each line by CR LF. A written file number is
 * the cell's sprite number plus the first sprite number minus one. Reading tests start from
 * Numbered(), so a failed read that changed any cell shows in the Describe text, and Delete_Zero
 * is checked on its own at the end.
 */
#include "levelfile/level_file.h"
#include "tests/levelfile/level_fixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace trovik {
namespace {

using test::Describe;
using test::Editor;
using test::FailureOf;
using test::Filled;
using test::Framed;
using test::Lines;
using test::NotAnInteger;
using test::Numbered;
using test::Repeat;
using test::Row;
using test::WalledSand;

// The walled sand level with wall 65, sand 66 and first sprite number 41.
const std::string kEdge =
    "105 : 105 : 105 : 105 : 105 : 105 : 105 : 105 : 105 : 105 : 105 : 105 : 105 : 105 : 105 : ";
// With first sprite number 41, the 105 at both ends reads back as 105 - 41 + 1 = 65 and each 106
// between them as 66. Both lines are fifteen six-byte fields, 90 bytes. With CR LF a line is 92
// bytes, so the whole file is 12 * 92 = 1104 bytes, and later tests cut files at multiples of 92
// on that basis.
const std::string kMiddle =
    "105 : 106 : 106 : 106 : 106 : 106 : 106 : 106 : 106 : 106 : 106 : 106 : 106 : 106 : 105 : ";

// Puts `end` after every one of the twelve lines, the last included. The default CR LF is the
// writer's own form, and tests pass "\n" to check that the reader also takes LF.
std::string WalledSandFile(const std::string& end = "\r\n") {
    return Lines(Framed(kEdge, kMiddle), end);
}

// ---- Writing

TEST(LevelFileWriting, WritesTheWalledSandLevelByteForByte) {
    Editor e;
    test::SizeMap(e);
    e.s().Level_Map = WalledSand(65, 66);
    e.s().Map_File = TextPath(e.folder, "level.txt");
    e.form.Save_Level();

    // These asserts pin the 90-byte line that the expected text and the byte offsets in other
    // tests rely on.
    ASSERT_EQ(kEdge.size(), 90u);
    ASSERT_EQ(kMiddle.size(), 90u);
    const std::string edge = kEdge + "\r\n";
    const std::string middle = kMiddle + "\r\n";
    EXPECT_EQ(e.folder.read("level.txt"), edge + Repeat(middle, 10) + edge);
    EXPECT_EQ(e.s().Level_Map, WalledSand(65, 66)); // writing leaves the map alone
    // Only the target file exists afterwards, so the save leaves no temporary or backup file
    // behind it.
    EXPECT_EQ(e.folder.names(), std::vector<std::string>{"level.txt"});
}

TEST(LevelFileWriting, RowsGoTopDownAndColumnsLeftToRight) {
    Editor e;
    test::SizeMap(e);
    e.s().Level_Map = Filled(60);     // file number 100
    e.s().Level_Map.at(1, 2) = -39;   // 1
    e.s().Level_Map.at(2, 1) = -30;   // 10
    e.s().Level_Map.at(12, 15) = 960; // 1000
    e.s().Map_File = TextPath(e.folder, "level.txt");
    e.form.Save_Level();

    std::vector<std::string> lines{"100 : 001 : " + Repeat("100 : ", 13),
                                   "010 : " + Repeat("100 : ", 14)};
    for (int row = 3; row <= 11; ++row)
        lines.push_back(Repeat("100 : ", 15));
    lines.push_back(Repeat("100 : ", 14) + "1000 : ");
    EXPECT_EQ(e.folder.read("level.txt"), Lines(lines));
}

// Every number the writer can produce, in the first field and in the later
// ones, and what reading it back gives, with first sprite number 41.
TEST(LevelFileWriting, EveryWrittenNumberReadsBackToItsCell) {
    // Each sprite is a cell value and text is the field written for it with first sprite number
    // 41, that is sprite + 40. For example -40 gives 0, written "000". A negative number gets "00"
    // before its minus sign, as -41 gives -1, written "00-1". Numbers of four or more digits get
    // no padding.
    const struct {
        std::int32_t sprite;
        const char* text; // as written
    } cases[] = {
        {-40, "000"},
        {-39, "001"},
        {-33, "007"},
        {-31, "009"},
        {-30, "010"},
        {5, "045"},
        {59, "099"},
        {60, "100"},
        {959, "999"},
        {960, "1000"},
        {1194, "1234"},
        {123416, "123456"},
        {-41, "00-1"},
        {-47, "00-7"},
        {-140, "00-100"},
        {2147483607, "2147483647"},
        // Beyond the 32-bit range the file number wraps around, and back.
        {2147483608, "00-2147483648"},
        {2147483647, "00-2147483609"},
        {-2147483647 - 1, "00-2147483608"},
    };
    // Each case saves a map filled with one value and checks all 180 fields, then refills the map
    // with Numbered() and reopens the same file. Reading subtracts 40, so "00-2147483648" gives
    // -2147483648 - 40, which wraps to 2147483608 and lands back on the cell.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Editor e;
        test::SizeMap(e);
        e.s().Level_Map = Filled(c.sprite);
        e.s().Map_File = TextPath(e.folder, "level.txt");
        e.form.Save_Level();
        EXPECT_EQ(e.folder.read("level.txt"),
                  Repeat(Repeat(std::string(c.text) + " : ", 15) + "\r\n", 12));

        // Any cell the read failed to set would keep its own distinct Numbered() value and spoil
        // the comparison.
        e.s().Level_Map = Numbered();
        e.form.Open_Map_Level();
        EXPECT_EQ(Describe(e.s().Level_Map), Describe(Filled(c.sprite)));
    }
}

TEST(LevelFileWriting, AMapOfMixedNumbersReadsBackCellForCell) {
    // Seventeen values fill the 180 cells row by row, cycling. Since 17 does not divide 15, each
    // value falls in different columns on different rows, first field included.
    const std::int32_t values[] = {-40, -39,    -31, -30, 59,   60,         959,
                                   960, 123416, -41, -47, -140, 2147483647, -2147483647 - 1,
                                   1,   65,     66};
    Editor e;
    test::SizeMap(e);
    int next = 0;
    for (int row = 1; row <= 12; ++row)
        for (int column = 1; column <= 15; ++column)
            e.s().Level_Map.at(row, column) = values[next++ % std::size(values)];
    // The copy is needed because Level_Map is overwritten with Numbered() before the file is
    // reopened.
    const LevelMap saved = e.s().Level_Map;
    e.s().Map_File = TextPath(e.folder, "level.txt");
    e.form.Save_Level();

    e.s().Level_Map = Numbered();
    e.form.Open_Map_Level();
    EXPECT_EQ(Describe(e.s().Level_Map), Describe(saved));
}

TEST(LevelFileWriting, NumbersCellsWithTheFirstSpriteNumberOfTheHiddenField) {
    // Each written number is sprite + first - 1: 7 + 1 - 1 = 7, and 100 - 9 - 1 = 90. 2 +
    // 2147483647 - 1 passes the 32-bit limit and wraps to -2147483648. The "$29" case shows the
    // text converts to 41, since 65 + 41 - 1 = 105.
    const struct {
        Text first;
        std::int32_t sprite;
        const char* text;
    } cases[] = {
        {u"1", 7, "007"},
        {u"-9", 100, "090"},
        {u"$29", 65, "105"}, // the field is read like any integer text
        {u"2147483647", 2, "00-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Editor e;
        test::SizeMap(e);
        e.s().Level_Map = Filled(c.sprite);
        e.form.Edit_First_Sprite_Number.setText(c.first);
        e.s().Map_File = TextPath(e.folder, "level.txt");
        e.form.Save_Level();
        EXPECT_EQ(e.folder.read("level.txt"),
                  Repeat(Repeat(std::string(c.text) + " : ", 15) + "\r\n", 12));
    }
}

TEST(LevelFileWriting, ReplacesAnExistingFileWholeAndKeepsItsPermissions) {
    Editor e;
    test::SizeMap(e);
    // The old file is 5000 bytes against the new level's 1104, so any old bytes left past the new
    // end would show in the comparison.
    e.folder.write("level.txt", std::string(5000, 'o')); // longer than the new level
    // A distinct mode is set so the check at the end can tell that the old file's permission bits
    // survived the save.
    ASSERT_EQ(::chmod(e.folder.file("level.txt").c_str(), 0640), 0);
    e.s().Level_Map = WalledSand(65, 66);
    e.s().Map_File = TextPath(e.folder, "level.txt");
    e.form.Save_Level();

    EXPECT_EQ(e.folder.read("level.txt"), WalledSandFile());
    struct stat info {};
    ASSERT_EQ(::stat(e.folder.file("level.txt").c_str(), &info), 0);
    // Only the permission bits are compared; the file type bits of st_mode are masked off.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(e.folder.names(), std::vector<std::string>{"level.txt"});
}

TEST(LevelFileWriting, BadFirstSpriteNumberFailsBeforeTheFileIsTouched) {
    // Letters, an empty text and a trailing blank are each refused. The trailing blank case shows
    // the field is not trimmed before conversion.
    const struct { Text first; } cases[] = {{u"abc"}, {u""}, {u"41 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.first));
        Editor e;
        test::SizeMap(e);
        e.s().Level_Map = WalledSand(65, 66);
        e.folder.write("old.txt", "old level\r\n");
        e.form.Edit_First_Sprite_Number.setText(c.first);

        // The same failure is expected against a name that does not exist yet and against an
        // existing file. The first must create nothing and the second must leave old.txt's bytes
        // as they were.
        e.s().Map_File = TextPath(e.folder, "new.txt");
        EXPECT_EQ(FailureOf([&] { e.form.Save_Level(); }), NotAnInteger(c.first));
        e.s().Map_File = TextPath(e.folder, "old.txt");
        EXPECT_EQ(FailureOf([&] { e.form.Save_Level(); }), NotAnInteger(c.first));

        EXPECT_EQ(e.folder.names(), std::vector<std::string>{"old.txt"});
        EXPECT_EQ(e.folder.read("old.txt"), "old level\r\n");
    }
}

// The limit cuts the writes off at the start, in the middle, and one byte
// before the end of the 1104-byte level.
TEST(LevelFileWriting, AFailedWriteLeavesTheOldFileByteForByte) {
    // The old file is longer than the 1104-byte level, so a truncation or a partial overwrite
    // would both change it.
    const std::string old = "old level\r\n" + std::string(3000, 'o');
    // The limits 0, 500 and 1103 cut the write at the start, in the middle and one byte short of
    // the end. In every case the old bytes must survive and no second file may remain.
    for (const std::size_t limit : {0u, 500u, 1103u}) {
        SCOPED_TRACE(limit);
        Editor e;
        test::SizeMap(e);
        e.s().Level_Map = WalledSand(65, 66);
        e.folder.write("level.txt", old);
        e.s().Map_File = TextPath(e.folder, "level.txt");
        // The first callable sets the file size limit and the second saves under it; the save's
        // failure message comes back as text.
        const std::string message =
            test::FailureInChild([&] { test::LimitFileSize(limit); }, [&] { e.form.Save_Level(); });
        EXPECT_EQ(message, "Erreur E/S 27");
        EXPECT_EQ(e.folder.read("level.txt"), old);
        EXPECT_EQ(e.folder.names(),
                  std::vector<std::string>{"level.txt"}); // no new file left beside it
    }
}

// With no old file, a write cut at 1000 of the 1104 bytes must leave the folder empty rather than
// holding a truncated level.
TEST(LevelFileWriting, AFailedWriteOfANewFileLeavesNothing) {
    Editor e;
    test::SizeMap(e);
    e.s().Level_Map = WalledSand(65, 66);
    e.s().Map_File = TextPath(e.folder, "level.txt");
    EXPECT_EQ(test::FailureInChild([] { test::LimitFileSize(1000); }, [&] { e.form.Save_Level(); }),
              "Erreur E/S 27");
    EXPECT_TRUE(e.folder.names().empty());
}

// A path into a folder that does not exist fails with the invalid name message ending in the full
// path. The folder is not created and the map is unchanged.
TEST(LevelFileWriting, MissingFolderIsAnInvalidName) {
    Editor e;
    test::SizeMap(e);
    e.s().Level_Map = WalledSand(65, 66);
    e.s().Map_File = TextPath(e.folder, "absent/level.txt");
    EXPECT_EQ(FailureOf([&] { e.form.Save_Level(); }),
              u"Nom de fichier incorrect - " + TextPath(e.folder, "absent/level.txt"));
    EXPECT_TRUE(e.folder.names().empty());
    EXPECT_EQ(e.s().Level_Map, WalledSand(65, 66));
}

// ---- Reading

TEST(LevelFileReading, AcceptsWhatTheWriterWouldNotWrite) {
    // Each case is a file that differs from the writer's exact output yet must read as the walled
    // sand level. 12 * 92 - 2 drops only the final CR LF. Lines after the twelfth and fields after
    // the fifteenth are ignored, and the fifteenth colon needs no blank behind it.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"the writer's own form", WalledSandFile()},
        {"LF line ends", WalledSandFile("\n")},
        {"no line end after the last line", Lines(Framed(kEdge, kMiddle)).substr(0, 12 * 92 - 2)},
        {"extra spaces", Lines(Framed(Row("   105  :", "105:", "  105    : "),
                                      Row("105:", "   106   :", " 105:")))},
        {"tabs around the numbers",
         Lines(Framed(Row("\t105\t:", " \t105 :", "105\t: "), Row(" 105:", "\t106:", "105 \t:")))},
        {"leading zeros in every field", Lines(Framed(Row("000105 : ", "0105 : ", "00000105 : "),
                                                      Row("0105 :", "000106 : ", " 0105:")))},
        {"a plus sign",
         Lines(Framed(Row("+105 : ", "105 : ", "+105 : "), Row("105 : ", "+106 : ", "105 : ")))},
        {"lines after the twelfth", WalledSandFile() + "junk\r\n" + Repeat("001 : ", 15) + "\r\n"},
        {"fields after the fifteenth", Lines(Framed(kEdge + "999 : abc : xyz", kMiddle + "junk"))},
        {"nothing after the fifteenth colon",
         Lines(Framed(Row("105 :", "105 :", "105 :"), Row("105 :", "106 :", "105 :")))},
        {"a byte-order mark before the first line", "\xEF\xBB\xBF" + WalledSandFile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        test::SizeMap(e);
        e.s().Level_Map = Numbered();
        e.folder.write("level.txt", c.bytes);
        e.s().Map_File = TextPath(e.folder, "level.txt");
        e.form.Open_Map_Level();
        EXPECT_EQ(Describe(e.s().Level_Map), Describe(WalledSand(65, 66)));
    }
}

// Leading zeros and blanks around a number are fine in every field.
TEST(LevelFileReading, ZerosAndBlanksAroundNumbersAreRead) {
    Editor e;
    test::SizeMap(e);
    e.form.Edit_First_Sprite_Number.setText(u"1"); // cells hold the file numbers
    // Row 1's fields are "05", "005 ", " 0 ", "000 ", "7 ", "  9", "00-3 " and eight " 0003 ",
    // reading 5, 5, 0, 0, 7, 9, -3 and then 3. "000 " reads as 0 because it carries a blank,
    // unlike a bare "000". Rows 2 to 12 start with "08" and read 8 throughout.
    const std::string first = "05:005 : 0 :000 :7 :  9:00-3 :" + Repeat(" 0003 :", 8);
    std::vector<std::string> lines{first};
    for (int row = 2; row <= 12; ++row)
        lines.push_back("08 :" + Repeat(" 8 :", 14));
    e.folder.write("level.txt", Lines(lines));
    e.s().Level_Map = Numbered();
    e.s().Map_File = TextPath(e.folder, "level.txt");
    e.form.Open_Map_Level();

    LevelMap expected = Filled(8);
    const std::int32_t row1[] = {5, 5, 0, 0, 7, 9, -3, 3, 3, 3, 3, 3, 3, 3, 3};
    for (int column = 1; column <= 15; ++column)
        expected.at(1, column) = row1[column - 1];
    EXPECT_EQ(Describe(e.s().Level_Map), Describe(expected));
}

// A field of one character or of zeros only, with no blank beside it, is
// too short for the zero stripping: it is refused as it stands, never read as
// the value of an earlier field.
TEST(LevelFileReading, FieldsTooShortForZeroStrippingAreRefused) {
    const struct {
        std::string first; // the first field of the first line
        Text message;
    } cases[] = {
        {"5", NotAnInteger(u"5")},     {"0", NotAnInteger(u"0")}, {"00", NotAnInteger(u"00")},
        {"000", NotAnInteger(u"000")}, {" ", NotAnInteger(u" ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Editor e;
        test::SizeMap(e);
        std::vector<std::string> lines = Framed(kEdge, kMiddle);
        lines[0] = c.first + ":" + lines[0].substr(lines[0].find(':') + 1);
        e.folder.write("level.txt", Lines(lines));
        e.s().Level_Map = Numbered();
        e.s().Map_File = TextPath(e.folder, "level.txt");
        EXPECT_EQ(FailureOf([&] { e.form.Open_Map_Level(); }), c.message);
        // The refused read leaves every cell at its Numbered() value.
        EXPECT_EQ(Describe(e.s().Level_Map), Describe(Numbered()));
    }
}

TEST(LevelFileReading, AnotherFirstSpriteNumberShiftsEveryCell) {
    // Reading gives file number - first + 1: 105 - 51 + 1 = 55, and 105 + 10 + 1 = 116. With
    // -2147483648, the sum 105 + 2147483648 + 1 passes the 32-bit limit and wraps to -2147483542.
    const struct {
        Text first;
        std::int32_t wall;
        std::int32_t sand;
    } cases[] = {
        {u"41", 65, 66},
        {u"51", 55, 56},
        {u"1", 105, 106},
        {u"-10", 116, 117},
        {u"-2147483648", -2147483542, -2147483541}, // wraps around
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.first));
        Editor e;
        test::SizeMap(e);
        e.folder.write("level.txt", WalledSandFile());
        e.form.Edit_First_Sprite_Number.setText(c.first);
        e.s().Map_File = TextPath(e.folder, "level.txt");
        e.form.Open_Map_Level();
        EXPECT_EQ(Describe(e.s().Level_Map), Describe(WalledSand(c.wall, c.sand)));
    }
}

// A file that goes wrong anywhere, the fifth row or the very last cell,
// leaves the whole map as it was.
TEST(LevelFileReading, AFieldThatDoesNotConvertLeavesTheMapAsItWas) {
    std::vector<std::string> fourLines = Framed(kEdge, kMiddle);
    fourLines.resize(4);
    const struct {
        const char* name;
        std::string row5; // the other lines are the walled sand level
        Text message;
    } rowCases[] = {
        {"letters in column 3",
         "105 : 106 : abc : " + Repeat("106 : ", 11) + "105 : ", NotAnInteger(u"abc")},
        {"empty field", "105 : 106 :  : " + Repeat("106 : ", 11) + "105 : ", NotAnInteger(u"")},
        {"empty first field", "  : " + Repeat("106 : ", 13) + "105 : ", NotAnInteger(u"")},
        {"fourteen colons", "105 : " + Repeat("106 : ", 13) + "105", NotAnInteger(u"")},
        {"no colon at all", "105 106 106", NotAnInteger(u"")},
        {"empty line", "", NotAnInteger(u"")},
        {"blank inside a number",
         "105 : 1 06 : " + Repeat("106 : ", 12) + "105 : ", NotAnInteger(u"1 06")},
        {"beyond 32 bits",
         "105 : 2147483648 : " + Repeat("106 : ", 12) + "105 : ", NotAnInteger(u"2147483648")},
        {"zeros before letters in the first field",
         "00abc : " + Repeat("106 : ", 13) + "105 : ", NotAnInteger(u"abc")},
        {"a sign alone", "- : " + Repeat("106 : ", 13) + "105 : ", NotAnInteger(u"-")},
        {"a byte-order mark before the fifth line", "\xEF\xBB\xBF" + kMiddle,
         NotAnInteger(u"\uFEFF105")},
    };
    const struct {
        const char* name;
        std::string bytes;
        Text message;
    } fileCases[] = {
        {"file of four lines", Lines(fourLines), NotAnInteger(u"")},
        {"bad last cell",
         Lines(Framed(kEdge, kMiddle)).substr(0, 11 * 92) + Repeat("105 : ", 14) + "x : \r\n",
         NotAnInteger(u"x")},
    };

    // Each file is read from a map holding Numbered(), and both the message and an unchanged map
    // are expected.
    const auto check = [](const std::string& bytes, const Text& message) {
        Editor e;
        test::SizeMap(e);
        e.s().Level_Map = Numbered();
        e.folder.write("level.txt", bytes);
        e.s().Map_File = TextPath(e.folder, "level.txt");
        EXPECT_EQ(FailureOf([&] { e.form.Open_Map_Level(); }), message);
        EXPECT_EQ(Describe(e.s().Level_Map), Describe(Numbered()));
    };
    for (const auto& c : rowCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = Framed(kEdge, kMiddle);
        lines[4] = c.row5;
        check(Lines(lines), c.message);
    }
    for (const auto& c : fileCases) {
        SCOPED_TRACE(c.name);
        check(c.bytes, c.message);
    }
}

TEST(LevelFileReading, AFileThatCannotBeOpenedLeavesTheMapAsItWas) {
    Editor e;
    test::SizeMap(e);
    // A folder named sub, opened as a level, gives the access refused message.
    ASSERT_EQ(::mkdir(e.folder.file("sub").c_str(), 0755), 0);
    const struct {
        const char* name;
        Text path;
        Text message;
    } cases[] = {
        {"missing file", TextPath(e.folder, "absent.txt"),
         u"Impossible de trouver le fichier spécifié"},
        {"missing folder", TextPath(e.folder, "absent/level.txt"),
         u"Nom de fichier incorrect - " + TextPath(e.folder, "absent/level.txt")},
        {"a folder", TextPath(e.folder, "sub"), u"Accès au fichier refusé"},
    };
    // One Editor serves all cases; each case resets the map and the path before it tries to open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e.s().Level_Map = Numbered();
        e.s().Map_File = c.path;
        EXPECT_EQ(FailureOf([&] { e.form.Open_Map_Level(); }), c.message);
        EXPECT_EQ(Describe(e.s().Level_Map), Describe(Numbered()));
    }
}

// A failed read says where it went wrong: the row, column and text of the
// field the reader was on, or row 0 for a file it could not open.
TEST(LevelFileReading, AFailureKeepsThePlaceOfTheFieldItWasOn) {
    // Calls ReadLevelFile directly with first sprite number 41. It returns the place carried by
    // the LevelReadFailure, or nothing when the read succeeds.
    const auto placeOf = [](const std::string& path) -> std::optional<LevelReadPlace> {
        LevelMap map;
        try {
            ReadLevelFile(PathFromNative(path), 41, map);
        } catch (const LevelReadFailure& failure) {
            return failure.place();
        }
        return std::nullopt;
    };
    // The place keeps the field text raw with its blanks, " abc ". lineEnded is true when the line
    // ran out before the field's colon, as for a missing fifteenth field or an empty line. It is
    // false for an empty field that still has its colon.
    const struct {
        const char* name;
        std::string row5; // the other lines are the walled sand level
        LevelReadPlace place;
    } cases[] = {
        {"letters in column 3",
         "105 : 106 : abc : " + Repeat("106 : ", 11) + "105 : ",
         {5, 3, u" abc ", false}},
        {"empty first field", ": " + Repeat("106 : ", 14), {5, 1, u"", false}},
        {"fourteen colons", "105 : " + Repeat("106 : ", 13) + "105", {5, 15, u"", true}},
        {"empty line", "", {5, 1, u"", true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        std::vector<std::string> lines = Framed(kEdge, kMiddle);
        lines[4] = c.row5;
        folder.write("level.txt", Lines(lines));
        const std::optional<LevelReadPlace> place = placeOf(folder.file("level.txt"));
        ASSERT_TRUE(place.has_value());
        EXPECT_EQ(place->row, c.place.row);
        EXPECT_EQ(place->column, c.place.column);
        EXPECT_EQ(ToUtf8(place->field), ToUtf8(c.place.field));
        EXPECT_EQ(place->lineEnded, c.place.lineEnded);
    }

    test::TempFolder folder;
    const std::optional<LevelReadPlace> absent = placeOf(folder.file("absent.txt"));
    ASSERT_TRUE(absent.has_value());
    EXPECT_EQ(absent->row, 0); // before any line
    folder.write("level.txt", WalledSandFile());
    // A good file throws nothing, so no place comes back.
    EXPECT_FALSE(placeOf(folder.file("level.txt")).has_value());
}

// The first sprite number is converted before the file is opened: even a
// missing file fails with the conversion.
TEST(LevelFileReading, BadFirstSpriteNumberFailsBeforeTheFileIsOpened) {
    Editor e;
    test::SizeMap(e);
    e.folder.write("level.txt", WalledSandFile());
    // "4l" ends in a letter, so the conversion fails even with the good level present.
    e.form.Edit_First_Sprite_Number.setText(u"4l");
    for (const char* name : {"level.txt", "absent.txt"}) {
        SCOPED_TRACE(name);
        e.s().Level_Map = Numbered();
        e.s().Map_File = TextPath(e.folder, name);
        EXPECT_EQ(FailureOf([&] { e.form.Open_Map_Level(); }), NotAnInteger(u"4l"));
        EXPECT_EQ(Describe(e.s().Level_Map), Describe(Numbered()));
    }
}

// ---- Delete_Zero

TEST(DeleteZero, StripsTheLeadingZerosOfAField) {
    // Only leading zeros go. "0500" keeps its inner zeros, "00-7 " becomes "-7 " and "000 " keeps
    // only its blank. A text starting with a blank comes back unchanged.
    const struct {
        Text input;
        Text result;
    } cases[] = {
        {u"0500", u"500"},
        {u"41", u"41"},
        {u"041 ", u"41 "},
        {u"005 ", u"5 "},
        {u"105 ", u"105 "},
        {u"01", u"1"},
        {u"10", u"10"},
        {u"00-7 ", u"-7 "},
        {u"000 ", u" "},
        {u" 041 ", u" 041 "}, // a later field starts with a blank
        // No leading zero to strip, or nothing but zeros: the input as it is.
        {u"", u""},
        {u"0", u"0"},
        {u"7", u"7"},
        {u"00", u"00"},
        {u"0000", u"0000"},
    };
    // Delete_Zero needs no map or file, so one Editor serves every case.
    Editor e;
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.input));
        EXPECT_EQ(e.form.Delete_Zero(c.input), c.result);
    }
}

} // namespace
} // namespace trovik
