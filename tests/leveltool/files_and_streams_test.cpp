// The files a command names: "-" for the standard streams, pipes and
// devices, folders of levels, outputs that are inputs, export's two files,
// names that are not UTF-8 and links.

#include "leveltool/commands.h"
#include "tests/leveltool/leveltool_fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace trovik {
namespace {

using Lines = std::vector<std::string>;
using test::RunTool;
using test::ToolResult;
using test::Workspace;

// Tests how trovik-level treats the files a command names, running the tool through RunTool inside
// a Workspace that gives it a program folder and a scratch folder of files. WithStandardInput and
// its two wrappers point the process's standard input at a pipe or a file for exactly one RunTool
// call and then put the old one back. Usage builds the two-line message that refusals with status
// 2 print. Most tests first make reference outputs by running render or export into files, then
// compare the bytes or messages of a second run against them, and check that refused runs leave
// every file as it was.
const Lines kTryHelp{"Try 'trovik-level --help' for more information."};

// Runs `body` with the standard input reading from `fd` (closed after).
template <class Body> ToolResult WithStandardInput(int fd, Body body) {
    // Keeping a duplicate of descriptor 0 lets the test process get its own standard input back
    // once the body has run, so later tests do not read from a pipe that is already drained.
    const int saved = ::dup(STDIN_FILENO);
    EXPECT_GE(saved, 0);
    // After dup2, descriptor 0 refers to the same open file as fd, so closing fd leaves descriptor
    // 0 as its only handle; for a pipe this means the tool sees end of file once the bytes are
    // read.
    EXPECT_EQ(::dup2(fd, STDIN_FILENO), STDIN_FILENO);
    ::close(fd);
    // The tool runs while descriptor 0 is redirected; the original is restored only after it
    // returns, before the result goes back to the test.
    ToolResult result = body();
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    return result;
}

// ... from a pipe holding `bytes` (less than a pipe's buffer), then its end.
template <class Body> ToolResult PipedIn(const std::string& bytes, Body body) {
    // The bytes are written before any reader exists, so a write larger than the pipe's buffer
    // would block here forever; this is why the limit is stated above.
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    // Closing the write end right after the single write is what lets the tool's read reach end of
    // file instead of waiting for more input.
    EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    return WithStandardInput(ends[0], body);
}

// ... from the file at `path`.
template <class Body> ToolResult FileIn(const std::string& path, Body body) {
    // If open fails it returns -1, and the dup2 expectation in WithStandardInput then reports the
    // failure.
    return WithStandardInput(::open(path.c_str(), O_RDONLY | O_CLOEXEC), body);
}

// For example, Usage("x") gives {"trovik-level: x", "Try 'trovik-level --help' for more
// information."}.
Lines Usage(const std::string& message) {
    Lines lines{"trovik-level: " + message};
    lines.insert(lines.end(), kTryHelp.begin(), kTryHelp.end());
    return lines;
}

// ---- "-" and the standard streams

TEST(StandardStreams, DashAsAnInputReadsTheStandardInput) {
    // The same level is first rendered and exported from a named file, so each run reading from
    // "-" has reference bytes to match.
    Workspace w;
    const std::string level = test::LevelText(test::Cells(45));
    w.files.write("a.lvl", level);
    ASSERT_EQ(
        RunTool({"render", w.folder(), w.files.file("a.lvl"), "-o", w.files.file("a.png")}).status,
        0);
    ASSERT_EQ(
        RunTool({"export", w.folder(), w.files.file("a.lvl"), "-o", w.files.file("a.tmx")}).status,
        0);

    const ToolResult good = PipedIn(level, [&] { return RunTool({"check", w.folder(), "-"}); });
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.messages, Lines{});
    // Bad input read from "-" is reported under the name "(standard input)", where a file's path
    // would otherwise go, with its line and column.
    const ToolResult bad = PipedIn("105 : x : \r\n", [&] {
        return RunTool({"check", w.folder(), "-"});
    });
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.messages, Lines{"(standard input):1:2: the field holds no number the editor "
                                  "reads: \" x \": ''x'' n'est pas une valeur entière valide."});

    const ToolResult render = PipedIn(level, [&] {
        return RunTool({"render", w.folder(), "-", "-o", w.files.file("b.png")});
    });
    EXPECT_EQ(render.status, 0);
    EXPECT_EQ(w.files.read("b.png"), w.files.read("a.png"));

    const ToolResult import = PipedIn(w.files.read("a.tmx"), [&] {
        return RunTool({"import", w.folder(), "-", "-o", w.files.file("b.lvl")});
    });
    EXPECT_EQ(import.status, 0);
    EXPECT_EQ(w.files.read("b.lvl"), level);
    // A document whose root is not <map> is refused before any output is made, so c.lvl must not
    // exist afterwards.
    const ToolResult notAMap = PipedIn("<tileset/>", [&] {
        return RunTool({"import", w.folder(), "-", "-o", w.files.file("c.lvl")});
    });
    EXPECT_EQ(notAMap.messages, Lines{"trovik-level: (standard input): not a Tiled map: its root "
                                      "element is <tileset>, not <map>"});
    EXPECT_FALSE(w.files.exists("c.lvl"));
}

// The standard input is read as files are, 16 MiB at most: an endless one
// is refused rather than held in memory.
TEST(StandardStreams, AStandardInputOver16MebibytesIsRefused) {
    Workspace w;
    w.files.write("huge", test::LevelText(test::Cells(45)));
    // truncate enlarges the file to 17 << 20 = 17,825,792 bytes, one MiB past the limit. A regular
    // file is used rather than a pipe because PipedIn writes everything before the tool reads, and
    // that much data would block.
    ASSERT_EQ(::truncate(w.files.file("huge").c_str(), 17 << 20), 0);
    const ToolResult check = FileIn(w.files.file("huge"), [&] {
        return RunTool({"check", w.folder(), "-"});
    });
    // check reports the refusal as one of its per-file problems, with status 1; import reports it
    // as a tool error, prefixed with the program's name.
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.messages, Lines{"(standard input): cannot read the file: Erreur E/S 27."});
    const ToolResult import = FileIn(w.files.file("huge"), [&] {
        return RunTool({"import", w.folder(), "-", "-o", w.files.file("b.lvl")});
    });
    EXPECT_EQ(import.status, 1);
    EXPECT_EQ(import.messages, Lines{"trovik-level: cannot read the standard input: larger than "
                                     "16 MiB, far more than a level's map"});
}

TEST(StandardStreams, DashAsTheOutputWritesTheStandardOutput) {
    Workspace w;
    w.files.write("a.lvl", test::LevelText(test::Cells(45)));
    const std::string level = w.files.file("a.lvl");
    // Each case lists the arguments that come before the folder and "-o", and the file that a
    // first run writes. A second run with "-o -" must put the same bytes on the standard output.
    const struct {
        Lines arguments; // before -o
        std::string file;
    } cases[] = {
        {{"render", "--scale=2", level}, "a.png"},
        {{"sheet"}, "sheet.png"},
        {{"import", w.files.file("a.tmx")}, "b.lvl"},
    };
    // The import case reads a.tmx, so the export has to run before the loop.
    ASSERT_EQ(RunTool({"export", w.folder(), level, "-o", w.files.file("a.tmx")}).status, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        Lines toFile = c.arguments;
        toFile.insert(toFile.end(), {w.folder(), "-o", w.files.file(c.file)});
        ASSERT_EQ(RunTool(toFile).status, 0);
        Lines toOut = c.arguments;
        toOut.insert(toOut.end(), {w.folder(), "-o", "-"});
        const ToolResult result = RunTool(toOut);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.messages, Lines{});
        EXPECT_EQ(result.out, w.files.read(c.file));
    }
    // Importing the exported map gives back the original level byte for byte, so the round trip
    // loses nothing.
    EXPECT_EQ(w.files.read("b.lvl"), w.files.read("a.lvl"));
}

// A pipe or a device cannot be replaced: it is written to as it is.
TEST(StandardStreams, APipeOrADeviceIsWrittenAsItIs) {
    Workspace w;
    w.files.write("a.lvl", test::LevelText(test::Cells(45)));
    ASSERT_EQ(
        RunTool({"render", w.folder(), w.files.file("a.lvl"), "-o", w.files.file("a.png")}).status,
        0);
    // /dev/null is a device; the run must succeed quietly rather than try to replace it with a new
    // file.
    const ToolResult null =
        RunTool({"render", w.folder(), w.files.file("a.lvl"), "-o", "/dev/null"});
    EXPECT_EQ(null.status, 0);
    EXPECT_EQ(null.messages, Lines{});

    // Opening a FIFO for writing blocks until a reader opens it, so the reader runs on its own
    // thread and reads until end of file, which comes when the tool closes its end.
    ASSERT_EQ(::mkfifo(w.files.file("fifo").c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] {
        const int fd = ::open(w.files.file("fifo").c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            read.append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
    });
    const ToolResult fifo =
        RunTool({"render", w.folder(), w.files.file("a.lvl"), "-o", w.files.file("fifo")});
    // The thread is joined only after RunTool returns, because the tool's write cannot finish
    // until the reader has drained the FIFO.
    reader.join();
    EXPECT_EQ(fifo.status, 0);
    EXPECT_EQ(read, w.files.read("a.png"));
}

// ---- check DIR

TEST(CheckFolder, ChecksEveryLevelBelowInTheByteOrderOfTheirPaths) {
    Workspace w;
    namespace fs = std::filesystem;
    // Every planted level holds the same bad line, so each file checked yields one message; the
    // list of messages therefore shows which files were visited and in what order.
    const std::string bad = "105 : x : \r\n";
    // "levels/d.lvl" is a folder with a level's name, and ".git" is a hidden folder; the expected
    // list shows the first is descended into and the second is skipped.
    for (const char* folder : {"levels/sub/deep", "levels/a", "levels/d.lvl", "levels/.git"})
        fs::create_directories(w.files.file(folder));
    for (const char* level : {"levels/z.lvl", "levels/a/b.lvl", "levels/a-c.lvl",
                              "levels/sub/deep/x.lvl", "levels/d.lvl/e.lvl", "levels/.git/h.lvl",
                              "levels/.hidden.lvl", "levels/B.lvl", "outside.lvl"})
        w.files.write(level, bad);
    w.files.write("levels/notes.txt", bad);
    // A good level gives no message and so does not appear in the list, although it is checked.
    w.files.write("levels/a/good.lvl", test::LevelText(test::Cells(45)));
    // Links: to a level (followed), to the folder itself and to a folder
    // outside (not followed: the first would loop).
    fs::create_symlink("../outside.lvl", w.files.file("levels/linked.lvl"));
    fs::create_symlink("..", w.files.file("levels/sub/up.lvl"));
    fs::create_symlink("../../levels", w.files.file("levels/sub/loop"));

    const ToolResult result = RunTool({"check", w.folder(), w.files.file("levels")});
    EXPECT_EQ(result.status, 1);
    Lines files;
    // The text before each message's first colon is the path of the file the message is about.
    for (const std::string& line : result.messages)
        files.push_back(line.substr(0, line.find(':')));
    const std::string l = w.files.file("levels/");
    // The order is by bytes: "B" (0x42) comes before "a" (0x61), and "a-c.lvl" before "a/b.lvl"
    // because '-' is 0x2D and '/' is 0x2F. The hidden files, notes.txt, up.lvl and the loop are
    // absent.
    EXPECT_EQ(files, (Lines{l + "B.lvl", l + "a-c.lvl", l + "a/b.lvl", l + "d.lvl/e.lvl",
                            l + "linked.lvl", l + "sub/deep/x.lvl", l + "z.lvl"}));

    // In argument order with files around it; a trailing slash is no second one.
    const ToolResult mixed = RunTool({"check", w.folder(), w.files.file("outside.lvl"),
                                      w.files.file("levels/a/"), w.files.file("outside.lvl")});
    // There are three messages: outside.lvl, then the one bad level in levels/a, then outside.lvl
    // again. A file named twice is checked twice, and the folder's path does not gain a doubled
    // slash.
    ASSERT_EQ(mixed.messages.size(), 3u);
    EXPECT_TRUE(mixed.messages[1].starts_with(w.files.file("levels/a/b.lvl:1:2: ")))
        << mixed.messages[1];

    // A folder holding only an empty subfolder is itself an error, with status 1.
    fs::create_directories(w.files.file("empty/sub"));
    const ToolResult empty = RunTool({"check", w.folder(), w.files.file("empty")});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.messages,
              Lines{w.files.file("empty") + ": the folder holds no level file (*.lvl)"});
}

// ---- An output that is an input

TEST(SameFile, AnOutputThatIsAnInputIsRefusedAndNothingWritten) {
    Workspace w;
    namespace fs = std::filesystem;
    const std::string level = test::LevelText(test::Cells(45));
    w.files.write("a.lvl", level);
    w.files.write("same", level);
    // in.png is fed as standard input in every case, but only the render from "-" reads it, and it
    // names that same file as its output.
    w.files.write("in.png", level);
    ASSERT_EQ(
        RunTool({"export", w.folder(), w.files.file("a.lvl"), "-o", w.files.file("m.tmx")}).status,
        0);
    fs::copy_file(w.files.file("m.tmx"), w.files.file("map"));
    // hard.png and soft.png reach a.lvl by a hard link and by a symbolic link, so sameness must be
    // judged by the file itself, not by its name.
    ASSERT_EQ(::link(w.files.file("a.lvl").c_str(), w.files.file("hard.png").c_str()), 0);
    fs::create_symlink("a.lvl", w.files.file("soft.png"));
    // Exporting to pic.tmx puts the tileset picture at pic-sprites.png, which this link makes the
    // level itself.
    fs::create_symlink("a.lvl", w.files.file("pic-sprites.png"));
    const std::string a = w.files.file("a.lvl");
    const std::string p = w.program.path() + "/";

    const struct {
        Lines arguments;
        std::string message;
    } cases[] = {
        {{"export", w.files.file("same"), "-o", w.files.file("same")},
         "-o " + w.files.file("same") + " is the same file as the level " + w.files.file("same")},
        {{"render", a, "-o", w.files.file("hard.png")},
         "-o " + w.files.file("hard.png") + " is the same file as the level " + a},
        {{"render", a, "-o", w.files.file("soft.png")},
         "-o " + w.files.file("soft.png") + " is the same file as the level " + a},
        {{"import", w.files.file("map"), "-o", w.files.file("map")},
         "-o " + w.files.file("map") + " is the same file as the map " + w.files.file("map")},
        {{"sheet", "-o", p + "Trovik.ini"},
         "-o " + p + "Trovik.ini is the same file as the configuration " + p + "Trovik.ini"},
        {{"render", a, "-o", p + "font.txt"},
         "-o " + p + "font.txt is the same file as the sprite font " + p + "font.txt"},
        {{"export", a, "-o", w.files.file("pic.tmx")},
         "the tileset picture " + w.files.file("pic-sprites.png") +
             " is the same file as the level " + a},
        {{"render", "-", "-o", w.files.file("in.png")},
         "-o " + w.files.file("in.png") + " is the same file as the level (standard input)"},
        {{"thumbnail", "--size", "128", "file://" + a, w.files.file("soft.png")},
         "the thumbnail " + w.files.file("soft.png") + " is the same file as the level " + a},
    };
    // The snapshot holds the name and contents of every scratch file plus the program's two files.
    // It is compared after each case to show that a refused run writes nothing at all, not even
    // partially.
    const auto snapshot = [&] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& name : w.files.names())
            files.emplace_back(name, w.files.read(name));
        files.emplace_back("Trovik.ini", w.program.folder.read("Trovik.ini"));
        files.emplace_back("font.txt", w.program.folder.read("font.txt"));
        return files;
    };
    const auto before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Lines arguments = c.arguments;
        arguments.push_back(w.folder());
        const ToolResult result =
            FileIn(w.files.file("in.png"), [&] { return RunTool(arguments); });
        // Each refusal is a usage error (status 2) whose message ends with ", which it would
        // replace".
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.messages, Usage(c.message + ", which it would replace"));
        EXPECT_EQ(snapshot(), before);
    }
}

// ---- export's two files

// The map's write fails once the tileset picture is in place: both files
// must be as they were, a picture that was not there gone again.
TEST(ExportFiles, AMapThatCannotBeWrittenLeavesThePictureAsItWas) {
    Workspace w;
    w.files.write("a.lvl", test::LevelText(test::Cells(45)));
    const std::string a = w.files.file("a.lvl");
    ASSERT_EQ(RunTool({"export", w.folder(), a, "-o", w.files.file("m.tmx")}).status, 0);
    // A file size limit that the picture passes and the map does not.
    const std::size_t picture = w.files.read("m-sprites.png").size();
    const std::size_t map = w.files.read("m.tmx").size();
    // The limit lies between the two sizes: for example, a picture of 1,000 bytes and a map of
    // 3,000 give a limit of 2,000, so the picture is written and the map's write fails.
    ASSERT_LT(2 * picture, map);
    const std::size_t limit = (picture + map) / 2;

    for (const bool pictureWasThere : {true, false}) {
        SCOPED_TRACE(pictureWasThere);
        test::TempFolder out;
        out.write("m.tmx", "old map");
        if (pictureWasThere) out.write("m-sprites.png", "old picture");
        // The size limit is set up and the tool run through test::InChild. The body turns its
        // status and first message into the thrown text, which is the form the expected string
        // takes.
        const std::string failure =
            test::InChild([&] { test::LimitFileSize(limit); },
                          [&] {
                              const ToolResult result =
                                  RunTool({"export", w.folder(), a, "-o", out.file("m.tmx")});
                              throw std::runtime_error(std::to_string(result.status) + " " +
                                                       result.messages.at(0));
                          });
        EXPECT_EQ(failure,
                  "1 trovik-level: cannot write " + out.file("m.tmx") + ": Erreur E/S 27.");
        EXPECT_EQ(out.read("m.tmx"), "old map");
        if (pictureWasThere) {
            EXPECT_EQ(out.names(), (Lines{"m-sprites.png", "m.tmx"}));
            EXPECT_EQ(out.read("m-sprites.png"), "old picture");
        } else {
            EXPECT_EQ(out.names(), Lines{"m.tmx"});
        }
    }
}

// Through a link, the picture goes beside the file the map lands in, where
// the map's relative name for it leads.
TEST(ExportFiles, ThroughALinkThePictureGoesBesideTheMap) {
    Workspace w;
    namespace fs = std::filesystem;
    w.files.write("a.lvl", test::LevelText(test::Cells(45)));
    fs::create_directories(w.files.file("sub"));
    // Both links point at maps that do not exist yet. far.tmx leads absolutely to sub/hop.tmx,
    // which leads relatively to new.tmx, resolved inside sub.
    fs::create_symlink("sub/real.tmx", w.files.file("link.tmx"));
    // A chain, absolute then relative, to a map not there yet.
    fs::create_symlink(w.files.file("sub/hop.tmx"), w.files.file("far.tmx"));
    fs::create_symlink("new.tmx", w.files.file("sub/hop.tmx"));
    for (const std::string name : {"link", "far"}) {
        SCOPED_TRACE(name);
        const ToolResult result = RunTool(
            {"export", w.folder(), w.files.file("a.lvl"), "-o", w.files.file(name + ".tmx")});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.messages, Lines{});
    }
    // No picture appears beside the links at the top, and link.tmx is still a link, so the map was
    // written through it and did not replace it.
    EXPECT_EQ(w.files.names(), (Lines{"a.lvl", "far.tmx", "link.tmx", "sub"}));
    EXPECT_TRUE(fs::is_symlink(w.files.file("link.tmx")));
    const auto inSub = [&](const std::string& name) { return w.files.exists("sub/" + name); };
    EXPECT_TRUE(inSub("real-sprites.png") && inSub("new-sprites.png"));
    // Each map names its picture by the base name of the file it actually lands in, so the
    // relative name resolves from sub.
    EXPECT_NE(w.files.read("sub/real.tmx").find("<image source=\"real-sprites.png\""),
              std::string::npos);
    EXPECT_NE(w.files.read("sub/new.tmx").find("<image source=\"new-sprites.png\""),
              std::string::npos);
    EXPECT_EQ(leveltool::TilesetImagePath(w.files.file("link.tmx")),
              w.files.file("sub/real-sprites.png"));
}

// ---- Names that are not UTF-8

// Paths are the system's bytes from the command line to the system call;
// a name written inside a file is text that the file's format takes.
// The picture's name leads, through a link, to where the map is about to be
// made: the map would land on the picture it names, made or not yet.
TEST(ExportFiles, APictureThatIsTheMapIsRefused) {
    Workspace w;
    namespace fs = std::filesystem;
    w.files.write("a.lvl", test::LevelText(test::Cells(45)));
    // The link's target does not exist yet, yet the clash is still found, and nothing is written:
    // the folder keeps only the level and the link.
    fs::create_symlink("m.tmx", w.files.file("m-sprites.png"));
    const ToolResult result =
        RunTool({"export", w.folder(), w.files.file("a.lvl"), "-o", w.files.file("m.tmx")});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.messages, Usage("-o " + w.files.file("m.tmx") + " and its tileset picture " +
                                     w.files.file("m-sprites.png") + " are the same file"));
    EXPECT_EQ(w.files.names(), (Lines{"a.lvl", "m-sprites.png"}));
}

TEST(NonUtf8Names, ReachTheSystemAsTheirBytesAndFilesStayValid) {
    Workspace w;
    namespace fs = std::filesystem;
    const std::string level = test::LevelText(test::Cells(45));
    w.files.write("lat\xe9.lvl", level);
    fs::create_directories(w.files.file("prog\xe9"));
    fs::copy_file(w.program.folder.file("Trovik.ini"), w.files.file("prog\xe9/Trovik.ini"));
    fs::copy_file(w.program.folder.file("font.txt"), w.files.file("prog\xe9/font.txt"));
    // A copy of the program's configuration and font sits under a folder whose name is not UTF-8,
    // so that path too must reach the system unchanged.
    const std::string folder = "--folder=" + w.files.file("prog\xe9");
    const std::string in = w.files.file("lat\xe9.lvl");

    EXPECT_EQ(RunTool({"check", folder, in}).messages, Lines{});
    EXPECT_EQ(RunTool({"render", folder, in, "-o", w.files.file("pic\xe9.png")}).status, 0);
    EXPECT_EQ(RunTool({"export", folder, in, "-o", w.files.file("map\xe9.tmx")}).status, 0);
    EXPECT_EQ(RunTool({"export", folder, in, "-o", w.files.file("tab\tbell\a.tmx")}).status, 0);
    // Inside the map, the picture's name is written through TextName, which escapes the byte 0xE9.
    // The picture file on disk is given that same escaped name, so the name in the map leads to
    // it.
    EXPECT_NE(w.files.read("map\xe9.tmx").find("<image source=\"map%E9-sprites.png\""),
              std::string::npos);
    // The import's XML reader takes only well-formed UTF-8.
    const ToolResult back =
        RunTool({"import", folder, w.files.file("map\xe9.tmx"), "-o", w.files.file("lev\xe9.lvl")});
    EXPECT_EQ(back.messages, Lines{});
    EXPECT_EQ(w.files.read("lev\xe9.lvl"), level);
    EXPECT_EQ(
        RunTool({"import", folder, w.files.file("tab\tbell\a.tmx"), "-o", w.files.file("tab.lvl")})
            .messages,
        Lines{});
    // The expected list is in byte order: "tab\t" (0x09) comes before "tab%" (0x25), which comes
    // before "tab." (0x2E).
    EXPECT_EQ(w.files.names(), (Lines{"lat\xe9.lvl", "lev\xe9.lvl", "map%E9-sprites.png",
                                      "map\xe9.tmx", "pic\xe9.png", "prog\xe9", "tab\tbell\a.tmx",
                                      "tab%09bell%07-sprites.png", "tab.lvl"}));
}

TEST(NonUtf8Names, TextNameKeepsUtf8AndEscapesEveryOtherByte) {
    // TextName keeps each complete, valid UTF-8 sequence. Every other byte, including the control
    // bytes 0x01, 0x1F and 0x7F, becomes '%' followed by two upper-case hex digits, while a
    // literal '%' is kept as it is.
    const struct {
        std::string name, text;
    } cases[] = {
        {"plain-name_1.png", "plain-name_1.png"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"lat\xe9", "lat%E9"},
        {"\x01\x1f\x7f%", "%01%1F%7F%"},
        {"\xc0\xaf", "%C0%AF"},               // an overlong "/"
        {"\xed\xa0\x80", "%ED%A0%80"},        // a surrogate
        {"\xf4\x90\x80\x80", "%F4%90%80%80"}, // past U+10FFFF
        {"\xef\xbf\xbe", "%EF%BF%BE"},        // U+FFFE, no XML character
        {"\xe2\x82", "%E2%82"},               // cut short
        {"\xe2\x82x", "%E2%82x"},             // cut short before a letter
        {"\xc2\xa0\xc2", "\xc2\xa0%C2"},      // a whole character, then a part
        {"\xf0\x9f\x98\x80\x80", "\xf0\x9f\x98\x80%80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leveltool::TextName(c.name), c.text);
    }
}

TEST(ExportFiles, TheMapsFormatComesFromItsName) {
    using leveltool::MapFormat;
    // Only the extension of the last path component counts, in any letter case: .tmj and .json
    // give JSON. Anything else, no extension included, gives TMX, so "dir.tmx/a.json" is JSON and
    // "m.tmj/x" is TMX.
    for (const char* json : {"m.tmj", "a/m.json", "M.TMJ", "m.Json", "dir.tmx/a.json"})
        EXPECT_EQ(leveltool::MapFormatOf(json), MapFormat::Json) << json;
    for (const char* tmx : {"m.tmx", "m", "m.tmj/x", "m.tmj.tmx", "m.xml", "a.tmj.xml"})
        EXPECT_EQ(leveltool::MapFormatOf(tmx), MapFormat::Tmx) << tmx;
    // TilesetImageName drops the folder and the extension, whatever its case, and adds
    // "-sprites.png".
    EXPECT_EQ(leveltool::TilesetImageName("levels/m.TMJ"), "m-sprites.png");
    EXPECT_EQ(leveltool::TilesetImageName("m.json"), "m-sprites.png");
}

} // namespace
} // namespace trovik
