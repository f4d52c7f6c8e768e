// Saves and readings of one file at the same moment, from other processes.

#include "files/read_file.h"
#include "files/save_file.h"
#include "tests/support/posix_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace trovik::files {
namespace {

using test::ChildProcess;
using test::PauseAt;
using test::TempFolder;

const std::string kOld = "old level\r\n" + std::string(3000, 'o');
// Shorter than the old level, so that writing it in place ends with a truncation.
const std::string kFirst = "first save\r\n" + std::string(1000, '1');
const std::string kSecond = "second save\r\n" + std::string(2000, '2');

std::string Name(const std::string& bytes) {
    return bytes == kOld      ? "the old level"
           : bytes == kFirst  ? "the first save's"
           : bytes == kSecond ? "the second save's"
                              : "neither (" + std::to_string(bytes.size()) + " bytes)";
}

void Apply(const std::vector<test::SyscallRule>& rules) {
    test::ApplySyscallRules(rules);
}

enum Target { New, Own, Linked };

void Prepare(const TempFolder& folder, Target target) {
    if (target == New) return;
    folder.write("level.txt", kOld);
    if (target == Linked) {
        ASSERT_EQ(::link(folder.file("level.txt").c_str(), folder.file("copy.txt").c_str()), 0);
    }
}

// A second save while a first one is at a step of its own: both succeed, and
// the file then holds one of them whole, under every name.
TEST(TwoSavesAtOnce, BothSucceedAndTheFileHoldsOneWhole) {
    const struct {
        const char* name;
        Target target;
        test::SyscallRule firstAt; // where the first save stops
        bool secondWaits;          // for the first save's end
        const char* kept;
    } cases[] = {
        {"in place, the second while the first truncates", Linked, PauseAt(SYS_ftruncate), true,
         "the second save's"},
        {"by rename, the second while the first renames", Own, PauseAt(SYS_renameat), true,
         "the second save's"},
        // Neither save has a file to wait for: the first, named last, replaces the second's.
        {"a new file, the second while the first names it", New, PauseAt(SYS_linkat), false,
         "the first save's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        Prepare(folder, c.target);
        const std::string path = folder.file("level.txt");

        ChildProcess first([&] { Apply({c.firstAt}); }, [&] { SaveWholeFile(path, kFirst); });
        ASSERT_TRUE(first.paused());
        // A save that finds the file held pauses at its first wait.
        ChildProcess second([] { Apply({PauseAt(SYS_clock_nanosleep)}); },
                            [&] { SaveWholeFile(path, kSecond); });
        const bool secondWaited = second.paused();
        first.resume();
        EXPECT_EQ(first.result(), "");
        if (secondWaited) second.resume();
        EXPECT_EQ(second.result(), "");

        EXPECT_EQ(secondWaited, c.secondWaits);
        EXPECT_EQ(Name(folder.read("level.txt")), c.kept);
        if (c.target == Linked) {
            EXPECT_EQ(Name(folder.read("copy.txt")), c.kept);
        }
        EXPECT_EQ(folder.names().size(), c.target == Linked ? 2u : 1u);
    }
}

// A save that opens the file just as another one renames its new file over
// it finds the new file, and replaces that one.
TEST(TwoSavesAtOnce, ASaveThatOpensTheFileAsAnotherReplacesIt) {
    TempFolder folder;
    Prepare(folder, Own);
    const std::string path = folder.file("level.txt");
    // Its first opening for writing is the file's own, once found.
    ChildProcess second([] { Apply({PauseAt(SYS_openat, O_WRONLY | O_RDWR)}); },
                        [&] { SaveWholeFile(path, kSecond); });
    ASSERT_TRUE(second.paused());
    EXPECT_EQ(test::InChild([] {}, [&] { SaveWholeFile(path, kFirst); }), "");
    second.resume();
    EXPECT_EQ(second.result(), "");
    EXPECT_EQ(Name(folder.read("level.txt")), "the second save's");
    EXPECT_EQ(folder.names().size(), 1u);
}

// A reading that begins while a save is under way waits for it, and reads
// what the save left, whole.
TEST(TwoSavesAtOnce, AReadingWaitsForASaveUnderWay) {
    const struct {
        const char* name;
        Target target;
        test::SyscallRule saveAt;
    } cases[] = {
        {"in place, at the truncation", Linked, PauseAt(SYS_ftruncate)},
        {"by rename, at the rename", Own, PauseAt(SYS_renameat)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        Prepare(folder, c.target);
        const std::string path = folder.file("level.txt");

        ChildProcess save([&] { Apply({c.saveAt}); }, [&] { SaveWholeFile(path, kFirst); });
        ASSERT_TRUE(save.paused());
        ChildProcess reading([] { Apply({PauseAt(SYS_clock_nanosleep)}); },
                             [&] {
                                 const std::string bytes = ReadWholeFile(path, 1 << 20);
                                 if (bytes != kFirst)
                                     throw std::runtime_error("read " + Name(bytes));
                             });
        const bool readingWaited = reading.paused();
        save.resume();
        EXPECT_EQ(save.result(), "");
        if (readingWaited) reading.resume();
        EXPECT_EQ(reading.result(), "");
        EXPECT_TRUE(readingWaited);
    }
}

// A save stopped halfway (a program suspended in the middle of one) holds the
// file: others wait for it a while, then fail rather than wait for ever. The
// waits are made instant here.
TEST(TwoSavesAtOnce, AFileHeldForEverIsGivenUp) {
    TempFolder folder;
    Prepare(folder, Own);
    const std::string path = folder.file("level.txt");
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto instantWaits = [] { Apply({{SYS_clock_nanosleep, EINTR}}); };
    EXPECT_EQ(test::InChild(instantWaits, [&] { SaveWholeFile(path, kFirst); }), "EBUSY");
    EXPECT_EQ(test::InChild(instantWaits, [&] { (void)ReadWholeFile(path, 1 << 20); }), "EBUSY");
    ::close(held);
    EXPECT_EQ(Name(folder.read("level.txt")), "the old level");
    EXPECT_EQ(folder.names().size(), 1u);
}

} // namespace
} // namespace trovik::files
