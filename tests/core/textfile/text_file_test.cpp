/*
 * Exercises TextFile, which reads and writes text line by line. Reading splits at LF, CR LF or
 * byte 26, drops a lone CR, skips a UTF-8 byte-order mark only at the file's very start, and turns
 * invalid bytes into U+FFFD. Opening fails with one message per cause. Writing gives UTF-8 lines
 * ending in CR LF, and the target is replaced only by close. The calls go in order: assign,
 * openForReading or openForWriting, readLine or writeLine, then close. Cases that need another
 * user, a descriptor failure or a size limit run in a child process through FailureInChild.
 */
#include "core/failure/failure.h"
#include "core/textfile/text_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace trovik {
namespace {

using test::AsOrdinaryUser;
using test::FailureOf;
using test::TempFolder;

// Reads exactly count lines, so asking for more than the file holds shows what readLine returns
// past the end.
std::vector<Text> ReadLines(const TempFolder& folder, const std::string& bytes, int count) {
    folder.write("in.txt", bytes);
    TextFile file;
    file.assign(TextPath(folder, "in.txt"));
    file.openForReading();
    std::vector<Text> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(file.readLine());
    file.close();
    return lines;
}

TEST(TextFileReading, SplitsLinesByTheEditorsLineEnds) {
    const struct {
        const char* name;
        std::string bytes;
        // One entry per readLine call, reads past the end included, each of which gives empty
        // text.
        std::vector<Text> lines; // read one by one, then further reads
    } cases[] = {
        {"LF", "one\ntwo\n", {u"one", u"two", u"", u""}},
        {"CR LF", "one\r\ntwo\r\n", {u"one", u"two", u"", u""}},
        {"lone CR dropped", "o\rne\ntwo\r\r\n", {u"one", u"two", u""}},
        {"last line without end", "12", {u"12", u"", u"", u""}},
        {"empty file", "", {u"", u""}},
        {"empty lines", "\n\r\n\n", {u"", u"", u"", u""}},
        {"byte 26 ends a line",
         "l1\nl2\nab\x1a"
         "cd\nl4\n",
         {u"l1", u"l2", u"ab", u"cd", u"l4", u""}},
        {"byte order mark at the start skipped", "\xef\xbb\xbfx\n", {u"x", u""}},
        {"byte order mark alone", "\xef\xbb\xbf", {u"", u""}},
        {"byte order mark before a line end", "\xef\xbb\xbf\r\nb", {u"", u"b", u""}},
        {"second byte order mark kept", "\xef\xbb\xbf\xef\xbb\xbfx", {u"\uFEFFx", u""}},
        {"byte order mark on a later line kept",
         "a\n\xef\xbb\xbf"
         "b\n",
         {u"a", u"\uFEFFb", u""}},
        {"part of a byte order mark", "\xef\xbbx\n", {u"\uFFFD\uFFFDx", u""}},
        {"UTF-16 byte order mark", "\xff\xfex\n", {u"\uFFFD\uFFFDx", u""}},
        {"invalid byte", "a\xff\xfe b\n", {u"a\uFFFD\uFFFD b", u""}},
        {"UTF-8",
         "sp\xc3\xa9"
         "cifi\xc3\xa9\n",
         {u"spécifié", u""}},
        {"NUL kept", std::string("a\0b\n", 4), {Text(u"a\0b", 3), u""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        EXPECT_EQ(ReadLines(folder, c.bytes, static_cast<int>(c.lines.size())), c.lines);
        // Bytes read already (a program's standard input) give the same lines.
        TextFile given;
        given.openBytes(c.bytes);
        std::vector<Text> lines;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            lines.push_back(given.readLine());
        given.close();
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(TextFileReading, LinesLongerThanTheBufferAndEndsAcrossItsEdge) {
    TempFolder folder;
    const std::string longLine(200000, 'x');
    // CR LF split across the edge of two 16 KiB reads: the CR is byte 262,143.
    const std::string before(262143 - 200001, 'y');
    const auto lines = ReadLines(folder, longLine + "\n" + before + "\r\nz", 4);
    EXPECT_EQ(lines[0], Text(200000, u'x'));
    EXPECT_EQ(lines[1], Text(before.size(), u'y'));
    EXPECT_EQ(lines[2], u"z");
    EXPECT_EQ(lines[3], u"");
}

// Whatever the size of the reads, a line end, a lone CR or a byte 26 that
// falls on the edge between two of them reads as anywhere else.
TEST(TextFileReading, LineEndsOnTheEdgeOfAReadReadAsAnywhereElse) {
    // Each size from 4 KiB to 64 KiB is tried with the first line three bytes short of it up to
    // one past it, so the line ends fall on each side of a boundary of that size.
    for (const std::size_t edge : {4096u, 8192u, 16384u, 32768u, 65536u})
        for (std::size_t before = edge - 3; before <= edge + 1; ++before) {
            SCOPED_TRACE(before);
            TempFolder folder;
            const std::string first(before, 'a');
            const auto lines = ReadLines(folder,
                                         first +
                                             "\r\nb\x1a"
                                             "c\rd\n" +
                                             first + "\re\x1a\nf",
                                         6);
            // CR LF ends the first line and byte 26 ends "b"; the lone CR between c and d is
            // dropped. In the second half the lone CR before e is dropped, byte 26 ends that line,
            // and the LF straight after it ends an empty line, so byte 26 followed by LF counts as
            // two line ends.
            EXPECT_EQ(lines, (std::vector<Text>{Text(before, u'a'), u"b", u"cd",
                                                Text(before, u'a') + u"e", u"", u"f"}));
        }
}

// Only the file's first bytes can be a mark to skip: the same bytes at the
// start of the next buffer are text.
TEST(TextFileReading, AByteOrderMarkAtABufferEdgeIsText) {
    TempFolder folder;
    // 64 KiB is a multiple of the 16 KiB read, so the mark starts a later buffer and must be kept
    // as U+FEFF.
    const std::string before(64 * 1024, 'y');
    const auto lines = ReadLines(folder, before + "\xef\xbb\xbfz\n", 2);
    EXPECT_EQ(lines[0], Text(64 * 1024, u'y') + u"\uFEFFz");
    EXPECT_EQ(lines[1], u"");
}

TEST(TextFileReading, AFileOfOnlyAByteOrderMarkIsAtItsEnd) {
    TempFolder folder;
    folder.write("in.txt", "\xef\xbb\xbf");
    TextFile file;
    file.assign(TextPath(folder, "in.txt"));
    file.openForReading();
    // atEnd is already true, because skipping the mark consumes every byte of the file.
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(file.readLine(), u"");
}

// For the file and for the in-memory bytes alike, atEnd becomes true only once the last line,
// which has no line end, has been read; it then stays true and readLine keeps returning empty
// text.
TEST(TextFileReading, EofIsTrueOnlyOnceEveryByteIsRead) {
    TempFolder folder;
    folder.write("in.txt", "a\nb");
    TextFile file;
    file.assign(TextPath(folder, "in.txt"));
    file.openForReading();
    TextFile given;
    given.openBytes("a\nb");
    for (TextFile* read : {&file, &given}) {
        EXPECT_FALSE(read->atEnd());
        EXPECT_EQ(read->readLine(), u"a");
        EXPECT_FALSE(read->atEnd());
        EXPECT_EQ(read->readLine(), u"b");
        EXPECT_TRUE(read->atEnd());
        EXPECT_EQ(read->readLine(), u"");
        EXPECT_TRUE(read->atEnd());
    }
}

TEST(TextFileOpening, FailsWithTheMessageOfEachCause) {
    TempFolder folder;
    folder.write("there.txt", "x");
    ::mkdir(folder.file("sub").c_str(), 0755);
    ::mkfifo(folder.file("pipe").c_str(), 0644);
    const Text tooLong = TextPath(folder, std::string(260, 'n'));

    // A missing file has its own message; a missing folder, a path through a file, an overlong
    // path or a NUL in the name gives the incorrect-name message followed by the path; a folder or
    // a named pipe is refused, and the pipe must be refused without waiting for a writer.
    const struct {
        const char* name;
        Text path;
        Text message;
    } cases[] = {
        {"missing file", TextPath(folder, "absent.txt"),
         u"Impossible de trouver le fichier spécifié"},
        {"missing folder", TextPath(folder, "absent/x.txt"),
         u"Nom de fichier incorrect - " + TextPath(folder, "absent/x.txt")},
        {"a file used as a folder", TextPath(folder, "there.txt/x"),
         u"Nom de fichier incorrect - " + TextPath(folder, "there.txt/x")},
        {"folder opened as a file", TextPath(folder, "sub"), u"Accès au fichier refusé"},
        {"folder path ending in a slash", TextPath(folder, "sub/"), u"Accès au fichier refusé"},
        {"named pipe, which must not stall", TextPath(folder, "pipe"), u"Accès au fichier refusé"},
        {"over 259 characters", tooLong, u"Nom de fichier incorrect - " + tooLong},
        {"NUL in the name", TextPath(folder, "there.txt") + Text(1, u'\0') + u"x",
         u"Nom de fichier incorrect - " + TextPath(folder, "there.txt") + Text(1, u'\0') + u"x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureOf([&] {
                      TextFile file;
                      file.assign(c.path);
                      file.openForReading();
                  }),
                  c.message);
    }
}

// Far above any font, level or configuration, and small enough that a failure
// quoting a line that long still shows at once.
// The file's size decides, before a byte is read: a large file whose first
// lines are all a reader wants is refused all the same.
TEST(TextFileReading, AFileOver16MebibytesIsRefusedNotReadIntoMemory) {
    // The size alone decides: exactly 16 MiB opens and reads, while one byte more fails in
    // openForReading.
    constexpr off_t kLimit = 16 * 1024 * 1024;
    TempFolder folder;
    for (const off_t size : {kLimit, kLimit + 1}) {
        SCOPED_TRACE(size);
        folder.write("huge.txt", "first line\r\n");
        // truncate grows the file with zero bytes and keeps "first line\r\n" at its start.
        ASSERT_EQ(::truncate(folder.file("huge.txt").c_str(), size), 0);
        TextFile file;
        file.assign(TextPath(folder, "huge.txt"));
        if (size == kLimit) {
            file.openForReading();
            EXPECT_EQ(file.readLine(), u"first line");
            // The rest, 16 MiB minus the 12 bytes of the first line and its CR LF, is NUL bytes
            // with no line end, so it comes back as one line.
            EXPECT_EQ(file.readLine().size(), static_cast<std::size_t>(kLimit) - 12);
            EXPECT_TRUE(file.atEnd());
        } else {
            // The same message a write past the child's file-size limit gives in
            // AFailedWriteLeavesTheOldFileByteForByte.
            EXPECT_EQ(FailureOf([&] { file.openForReading(); }), u"Erreur E/S 27");
        }
    }
}

TEST(TextFileOpening, PathOfExactly259CharactersIsAccepted) {
    TempFolder folder;
    const std::string prefix = folder.path() + "/";
    // The name is sized so that the folder path, its slash and the name total exactly 259
    // characters, one below the overlong case above.
    const std::string name(259 - prefix.size(), 'n');
    folder.write(name, "ok\n");
    TextFile file;
    file.assign(FromUtf8(prefix + name));
    file.openForReading();
    EXPECT_EQ(file.readLine(), u"ok");
}

TEST(TextFileOpening, TooManyOpenFiles) {
    TempFolder folder;
    folder.write("in.txt", "x");
    // The first function prepares the child and the second runs in it; the failure's message comes
    // back as a std::string, and the parent's own descriptors are left alone.
    const std::string message = test::FailureInChild(
        [] {
            // The open fails as it does when every descriptor is taken. A real
            // limit would also take the pipe through which the sanitizer build
            // confirms an object's type, and end the child there.
            test::ApplySyscallRules({{SYS_openat, EMFILE}});
        },
        [&] {
            TextFile file;
            file.assign(TextPath(folder, "in.txt"));
            file.openForReading();
        });
    EXPECT_EQ(message, "Trop de fichiers ouverts");
}

TEST(TextFileOpening, UnreadableFileIsRefused) {
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);
    folder.write("secret.txt", "x");
    ::chmod(folder.file("secret.txt").c_str(), 0);
    // Runs in a child as an ordinary user, since the superuser reads a file whatever its mode.
    EXPECT_EQ(test::FailureInChild(AsOrdinaryUser,
                                   [&] {
                                       TextFile file;
                                       file.assign(TextPath(folder, "secret.txt"));
                                       file.openForReading();
                                   }),
              "Accès au fichier refusé");
}

// Nothing reaches the path until close, as NothingChangesUntilTheFileIsClosed shows.
void WriteLines(const Text& path, const std::vector<Text>& lines) {
    TextFile file;
    file.assign(path);
    file.openForWriting();
    for (const Text& line : lines)
        file.writeLine(line);
    file.close();
}

TEST(TextFileWriting, WritesUtf8LinesEndingInCrLf) {
    TempFolder folder;
    WriteLines(TextPath(folder, "out.txt"), {u"105 : 106 : ", u"", u"é€"});
    // Every line, the empty one included, ends in CR LF, and names() shows that close leaves no
    // temporary file beside the result.
    EXPECT_EQ(folder.read("out.txt"), "105 : 106 : \r\n\r\n\xc3\xa9\xe2\x82\xac\r\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.txt"}); // nothing left beside it
}

// The 100,000-byte old file gives way to a 5-byte one with no leftover bytes, and its mode 0640
// carries over.
TEST(TextFileWriting, ReplacesAnExistingFileAndKeepsItsPermissions) {
    TempFolder folder;
    folder.write("level.txt", std::string(100000, 'o'));
    ::chmod(folder.file("level.txt").c_str(), 0640);
    WriteLines(TextPath(folder, "level.txt"), {u"new"});
    EXPECT_EQ(folder.read("level.txt"), "new\r\n");
    struct stat info {};
    ::stat(folder.file("level.txt").c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(TextFileWriting, ReplacingAnotherUsersFileKeepsItsOwner) {
    // Only the superuser can give the file to another user and group, which the replacement must
    // then keep.
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can save over another user's file";
    TempFolder folder;
    folder.write("level.txt", "old\n");
    ASSERT_EQ(::chown(folder.file("level.txt").c_str(), 65534, 65534), 0);
    WriteLines(TextPath(folder, "level.txt"), {u"new"});
    struct stat info {};
    ::stat(folder.file("level.txt").c_str(), &info);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
}

TEST(TextFileWriting, NewFileTakesTheUsualPermissions) {
    TempFolder folder;
    // umask is fixed at 022 so the expected 0644 does not depend on the environment; the old mask
    // is put back at once.
    const mode_t old = ::umask(022);
    WriteLines(TextPath(folder, "new.txt"), {u"x"});
    ::umask(old);
    struct stat info {};
    ::stat(folder.file("new.txt").c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// Saving through a symbolic link writes the file it names and leaves the link a link instead of a
// regular file.
TEST(TextFileWriting, WritesThroughALinkToTheFileItNames) {
    TempFolder folder;
    folder.write("real.txt", "old\n");
    ASSERT_EQ(::symlink("real.txt", folder.file("link.txt").c_str()), 0);
    WriteLines(TextPath(folder, "link.txt"), {u"new"});
    EXPECT_EQ(folder.read("real.txt"), "new\r\n");
    struct stat info {};
    ::lstat(folder.file("link.txt").c_str(), &info);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// A link to a name not yet there is followed too: the new file takes the link's target name.
TEST(TextFileWriting, WritesThroughALinkToAFileNotThereYet) {
    TempFolder folder;
    ASSERT_EQ(::symlink("new.txt", folder.file("link.txt").c_str()), 0);
    WriteLines(TextPath(folder, "link.txt"), {u"new"});
    EXPECT_EQ(folder.read("new.txt"), "new\r\n");
    struct stat info {};
    ::lstat(folder.file("link.txt").c_str(), &info);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// Dropping the TextFile without close leaves the old bytes and no other file in the folder.
TEST(TextFileWriting, NothingChangesUntilTheFileIsClosed) {
    TempFolder folder;
    folder.write("level.txt", "old\n");
    {
        TextFile file;
        file.assign(TextPath(folder, "level.txt"));
        file.openForWriting();
        file.writeLine(u"new");
        EXPECT_EQ(folder.read("level.txt"), "old\n");
        // Dropped without close(), as when a failure leaves the operation.
    }
    EXPECT_EQ(folder.read("level.txt"), "old\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"level.txt"});
}

TEST(TextFileWriting, AFailedWriteLeavesTheOldFileByteForByte) {
    TempFolder folder;
    const std::string old = "old level\r\n" + std::string(5000, 'o');
    folder.write("level.txt", old);
    // Small writes fail only when the buffer is flushed at Close; large ones earlier.
    for (const std::size_t lines : {10u, 5000u}) {
        SCOPED_TRACE(lines);
        const std::string message =
            test::FailureInChild([] { test::LimitFileSize(1000); },
                                 [&] {
                                     TextFile file;
                                     file.assign(TextPath(folder, "level.txt"));
                                     file.openForWriting();
                                     for (std::size_t i = 0; i < lines; ++i)
                                         file.writeLine(Text(150, u'n'));
                                     file.close();
                                 });
        EXPECT_EQ(message, "Erreur E/S 27");
        EXPECT_EQ(folder.read("level.txt"), old);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"level.txt"});
    }
}

TEST(TextFileWriting, FailsWithTheMessageOfEachCause) {
    TempFolder folder;
    ::mkdir(folder.file("sub").c_str(), 0755);
    ::mkfifo(folder.file("pipe").c_str(), 0644);
    // Two links naming each other form a loop that cannot be resolved.
    ASSERT_EQ(::symlink("loop2", folder.file("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", folder.file("loop2").c_str()), 0);
    // Writing refuses a folder or a pipe and reports link loops and bad names; afterwards the pipe
    // is still a pipe and the folder holds only what the test made.
    const struct {
        const char* name;
        Text path;
        Text message;
    } cases[] = {
        {"missing folder", TextPath(folder, "absent/x.txt"),
         u"Nom de fichier incorrect - " + TextPath(folder, "absent/x.txt")},
        {"folder as the target", TextPath(folder, "sub"), u"Accès au fichier refusé"},
        {"a pipe, which must stay a pipe", TextPath(folder, "pipe"), u"Accès au fichier refusé"},
        {"links in a loop", TextPath(folder, "loop1"), u"Erreur E/S 40"},
        {"over 259 characters", TextPath(folder, std::string(300, 'n')),
         u"Nom de fichier incorrect - " + TextPath(folder, std::string(300, 'n'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureOf([&] { WriteLines(c.path, {u"x"}); }), c.message);
    }
    struct stat info {};
    ::lstat(folder.file("pipe").c_str(), &info);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"loop1", "loop2", "pipe", "sub"}));
}

TEST(TextFileWriting, ReadOnlyFileOrFolderIsRefused) {
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    folder.write("locked.txt", "old");
    ::chmod(folder.file("locked.txt").c_str(), 0444);
    ::mkdir(folder.file("ro").c_str(), 0555);
    const struct {
        const char* name;
        std::string file;
    } cases[] = {{"read-only file", "locked.txt"}, {"read-only folder", "ro/x.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::FailureInChild(AsOrdinaryUser,
                                       [&] { WriteLines(TextPath(folder, c.file), {u"x"}); }),
                  "Accès au fichier refusé");
    }
    EXPECT_EQ(folder.read("locked.txt"), "old");
    // The refused write in the read-only folder must not leave x.txt behind.
    EXPECT_FALSE(folder.exists("ro/x.txt"));
}

} // namespace
} // namespace trovik
