// Saves and readings of one file at the same moment, from other processes.

#include "files/read_file.h"
#include "files/save_file.h"
#include "tests/support/posix_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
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

constexpr uid_t kNobody = 65534;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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
        bool unreadableFolder;     // one the savers may write but not read (as root only)
        test::SyscallRule firstAt; // where the first save stops
        bool secondWaits;          // for the first save's end
        const char* kept;
    } cases[] = {
        {"in place, the second while the first truncates", Linked, false, PauseAt(SYS_ftruncate),
         true, "the second save's"},
        {"by rename, the second while the first renames", Own, false, PauseAt(SYS_renameat), true,
         "the second save's"},
        {"by rename, in a folder the savers may not read", Own, true, PauseAt(SYS_renameat), true,
         "the second save's"},
        // Neither save has a file to wait for: the first, named last, replaces the second's.
        {"a new file, the second while the first names it", New, false, PauseAt(SYS_linkat), false,
         "the first save's"},
        {"a new file, in a folder the savers may not read", New, true, PauseAt(SYS_linkat), false,
         "the first save's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unreadableFolder && ::geteuid() != 0) continue;
        TempFolder top;
        std::string where = top.path();
        if (c.unreadableFolder) {
            where = top.file("drop");
            ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
            ASSERT_EQ(::mkdir(where.c_str(), 0333), 0);
            ASSERT_EQ(::chown(where.c_str(), kNobody, kNobody), 0);
        }
        const std::string path = where + "/level.txt";
        if (c.target != New) {
            top.write(c.unreadableFolder ? "drop/level.txt" : "level.txt", kOld);
            if (c.unreadableFolder) {
                ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
            }
        }
        if (c.target == Linked) {
            ASSERT_EQ(::link(path.c_str(), (where + "/copy.txt").c_str()), 0);
        }
        const auto saver = [&](const test::SyscallRule& rule) {
            return [&, rule] {
                if (c.unreadableFolder) test::AsOrdinaryUser();
                Apply({rule});
            };
        };

        ChildProcess first(saver(c.firstAt), [&] { SaveWholeFile(path, kFirst); });
        ASSERT_TRUE(first.paused());
        // A save that finds the file held pauses at its first wait.
        ChildProcess second(saver(PauseAt(SYS_clock_nanosleep)),
                            [&] { SaveWholeFile(path, kSecond); });
        const bool secondWaited = second.paused();
        first.resume();
        EXPECT_EQ(first.result(), "");
        if (secondWaited) second.resume();
        EXPECT_EQ(second.result(), "");

        EXPECT_EQ(secondWaited, c.secondWaits);
        EXPECT_EQ(Name(ReadFile(path)), c.kept);
        if (c.target == Linked) {
            EXPECT_EQ(Name(ReadFile(where + "/copy.txt")), c.kept);
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(where), {}),
                  c.target == Linked ? 2 : 1);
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

// Versions of the stress test's file: each tells by its first line which it
// is, so that any reading shows whether it is one version, whole.
std::string Version(std::uint64_t id, std::size_t length) {
    std::string bytes = "version " + std::to_string(id) + " " + std::to_string(length) + "\n";
    std::mt19937_64 random(id);
    while (bytes.size() < length)
        bytes += static_cast<char>('a' + random() % 26);
    return bytes;
}

// "" for a whole version, else what the bytes are.
std::string CheckVersion(const std::string& bytes) {
    unsigned long long id = 0;
    std::size_t length = 0;
    if (std::sscanf(bytes.c_str(), "version %llu %zu\n", &id, &length) != 2)
        return "no version (" + std::to_string(bytes.size()) + " bytes)";
    if (bytes != Version(id, length))
        return "version " + std::to_string(id) + " of " + std::to_string(length) +
               " bytes, not whole (" + std::to_string(bytes.size()) + " bytes)";
    return "";
}

std::uint64_t VersionId(const std::string& bytes) {
    unsigned long long id = 0;
    std::sscanf(bytes.c_str(), "version %llu", &id);
    return id;
}

// Many processes save one file at once, in pieces of any size, and are
// killed at random moments, while the file is read over and over: every
// reading is one version, whole, and once a last save has ended nothing but
// the file is left.
TEST(ManySavesAtOnce, SomeKilledEveryReadingIsOneVersion) {
    using Clock = std::chrono::steady_clock;
    constexpr int kSavers = 6;
    constexpr auto kTime = std::chrono::seconds(12);
    const struct {
        const char* name;
        Target target;
        std::size_t shortest, longest;
    } cases[] = {
        // Past the save's 64 KiB buffer, so that most saves are written in pieces.
        {"by rename", Own, 100, 200000},
        // Of one length, as levels are: written in place, a longer or shorter
        // version would change the length in a second step, which a kill can
        // come between (see docs/level-files.md).
        {"in place", Linked, 1104, 1104},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("level.txt", Version(0, c.shortest));
        if (c.target == Linked) {
            ASSERT_EQ(::link(folder.file("level.txt").c_str(), folder.file("copy.txt").c_str()), 0);
        }
        const std::string path = folder.file("level.txt");
        const auto end = Clock::now() + kTime;
        std::mt19937_64 random(std::random_device{}());

        std::uint64_t savers = 0;
        const auto startSaver = [&] {
            const std::uint64_t saver = ++savers;
            const std::uint64_t seed = random();
            return std::make_unique<ChildProcess>(
                [] {},
                [&, saver, seed] {
                    std::mt19937_64 own(seed);
                    for (std::uint64_t n = 0; Clock::now() < end; ++n) {
                        const std::size_t length =
                            c.shortest + own() % (c.longest - c.shortest + 1);
                        const std::string bytes = Version(saver << 32 | n, length);
                        SaveFile save;
                        save.open(path);
                        for (std::size_t at = 0; at < bytes.size();) {
                            const std::size_t piece = 1 + own() % 50000;
                            save.write(std::string_view(bytes).substr(at, piece));
                            at += piece;
                        }
                        save.commit();
                    }
                });
        };
        std::vector<std::unique_ptr<ChildProcess>> running;
        for (int i = 0; i < kSavers; ++i)
            running.push_back(startSaver());

        int readings = 0, kills = 0;
        std::set<std::uint64_t> seen;
        std::vector<std::string> faults;
        auto nextKill = Clock::now();
        while (Clock::now() < end) {
            const std::string bytes = ReadWholeFile(path, 1 << 20);
            ++readings;
            seen.insert(VersionId(bytes));
            if (const std::string fault = CheckVersion(bytes); !fault.empty())
                faults.push_back(fault);
            if (Clock::now() < nextKill) continue;
            auto& victim = running[random() % running.size()];
            victim->kill();
            // Unless it just saw the time was up and ended.
            const std::string result = victim->result();
            EXPECT_TRUE(result == "child died of signal 9" || result.empty()) << result;
            ++kills;
            victim = startSaver();
            nextKill = Clock::now() + std::chrono::milliseconds(20 + random() % 130);
        }
        for (auto& saver : running)
            EXPECT_EQ(saver->result(), "");
        EXPECT_EQ(faults, std::vector<std::string>{});
        EXPECT_GT(kills, 10);
        EXPECT_GT(seen.size(), 10u) << readings << " readings";

        const std::string last = Version(1, c.longest);
        SaveWholeFile(path, last);
        EXPECT_EQ(CheckVersion(folder.read("level.txt")), "");
        EXPECT_EQ(VersionId(folder.read("level.txt")), 1u);
        if (c.target == Linked) {
            EXPECT_EQ(VersionId(folder.read("copy.txt")), 1u);
        }
        const std::vector<std::string> names =
            c.target == Linked ? std::vector<std::string>{"copy.txt", "level.txt"}
                               : std::vector<std::string>{"level.txt"};
        EXPECT_EQ(folder.names(), names);
    }
}

} // namespace
} // namespace trovik::files
