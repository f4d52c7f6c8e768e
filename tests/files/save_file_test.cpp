#include "files/save_file.h"
#include "tests/support/posix_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace trovik::files {
namespace {

using test::AsOrdinaryUser;
using test::InChild;
using test::SyscallRule;
using test::TempFolder;

constexpr uid_t kNobody = 65534;
constexpr uid_t kSomeoneElse = 1234;
const std::string kOld = "old level\r\n" + std::string(3000, 'o');
const std::string kNew = "new level\r\n" + std::string(2000, 'n');

void Save(const std::string& path, const std::string& bytes) {
    SaveWholeFile(path, bytes);
}

struct stat Status(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("no " + path);
    return info;
}

std::string Attribute(const std::string& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (got < 0) return "(none)";
    value.resize(static_cast<std::size_t>(got));
    return value;
}

bool IsRoot() {
    return ::geteuid() == 0;
}

void RunCommand(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A file a rename would not leave the same is written in place: the file
// keeps its inode, so everything that belongs to it stays.
TEST(SaveFileKeepsTheFile, WhereARenameWouldChangeItTheFileIsWrittenInPlace) {
    const bool haveSetfacl = std::system("command -v setfacl >/dev/null 2>&1") == 0;
    const struct {
        const char* name;
        bool needsRoot;
        // Makes the folder's files; returns what the save must keep.
        std::function<void(const TempFolder&)> prepare;
        std::function<void()> saver;
        std::function<void(const TempFolder&)> kept;
    } cases[] = {
        {"a second hard link", false,
         [](const TempFolder& f) {
             ASSERT_EQ(::link(f.file("level.txt").c_str(), f.file("other name.txt").c_str()), 0);
         },
         [] {}, [](const TempFolder& f) { EXPECT_EQ(f.read("other name.txt"), kNew); }},
        {"an extended attribute", false,
         [](const TempFolder& f) {
             ASSERT_EQ(::setxattr(f.file("level.txt").c_str(), "user.trovik.note", "kept", 4, 0),
                       0);
         },
         [] {},
         [](const TempFolder& f) {
             EXPECT_EQ(Attribute(f.file("level.txt"), "user.trovik.note"), "kept");
         }},
        {"an access list", false,
         [](const TempFolder& f) {
             RunCommand("setfacl -m u:1234:rw '" + f.file("level.txt") + "'");
         },
         [] {},
         [](const TempFolder& f) {
             EXPECT_NE(Attribute(f.file("level.txt"), "system.posix_acl_access"), "(none)");
         }},
        {"another user's writable file, saved by an ordinary user", true,
         [](const TempFolder& f) {
             ::chmod(f.path().c_str(), 0777);
             ::chmod(f.file("level.txt").c_str(), 0666);
         },
         AsOrdinaryUser,
         [](const TempFolder& f) { EXPECT_EQ(Status(f.file("level.txt")).st_uid, 0u); }},
        {"root's writable file in a sticky folder anyone may write", true,
         [](const TempFolder& f) {
             ::chmod(f.path().c_str(), 01777);
             ::chmod(f.file("level.txt").c_str(), 0666);
         },
         AsOrdinaryUser,
         [](const TempFolder& f) { EXPECT_EQ(Status(f.file("level.txt")).st_uid, 0u); }},
        {"a writable file in a folder the saver may not write", true,
         [](const TempFolder& f) {
             ::chmod(f.path().c_str(), 0755);
             ::chmod(f.file("level.txt").c_str(), 0666);
         },
         AsOrdinaryUser, [](const TempFolder&) {}},
        {"another user's file, saved by the superuser", true,
         [](const TempFolder& f) {
             ASSERT_EQ(::chown(f.file("level.txt").c_str(), kNobody, kNobody), 0);
             ::chmod(f.file("level.txt").c_str(), 0604);
         },
         [] {},
         [](const TempFolder& f) {
             const struct stat info = Status(f.file("level.txt"));
             EXPECT_EQ(info.st_uid, kNobody);
             EXPECT_EQ(info.st_gid, kNobody);
             EXPECT_EQ(info.st_mode & 07777, 0604u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !IsRoot()) continue;
        if (std::string(c.name) == "an access list" && !haveSetfacl) {
            ADD_FAILURE() << "setfacl is missing: scripts/deps.sh installs it (package acl)";
            continue;
        }
        TempFolder folder;
        folder.write("level.txt", kOld);
        c.prepare(folder);
        const auto names = folder.names();
        const ino_t inode = Status(folder.file("level.txt")).st_ino;

        EXPECT_EQ(InChild(c.saver, [&] { Save(folder.file("level.txt"), kNew); }), "");
        EXPECT_EQ(folder.read("level.txt"), kNew);
        EXPECT_EQ(Status(folder.file("level.txt")).st_ino, inode);
        c.kept(folder);
        EXPECT_EQ(folder.names(), names);
    }
}

// The file's runs of one byte, "40000 a, 40000 b": readable where the bytes are not.
std::string Runs(const std::string& bytes) {
    std::string runs;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find_first_not_of(bytes[at], at), bytes.size());
        runs += (runs.empty() ? "" : ", ") + std::to_string(end - at) + " " + bytes[at];
        at = end;
    }
    return runs;
}

// An output larger than the save's buffer goes to the disk in pieces, each
// after the one before, whatever the way the file is saved.
TEST(SaveFileWritesInPieces, EachPieceFollowsTheLast) {
    const std::string pieces[] = {std::string(40000, 'a'), std::string(40000, 'b'),
                                  std::string(40000, 'c')};
    const struct {
        const char* name;
        bool exists;
        bool linked;
    } cases[] = {{"a new file", false, false},
                 {"a file replaced", true, false},
                 {"a file written in place", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.exists) folder.write("level.txt", kOld);
        if (c.linked) {
            ASSERT_EQ(::link(folder.file("level.txt").c_str(), folder.file("copy.txt").c_str()), 0);
        }
        SaveFile save;
        save.open(folder.file("level.txt"));
        for (const std::string& piece : pieces)
            save.write(piece);
        save.commit();
        EXPECT_EQ(Runs(folder.read("level.txt")), "40000 a, 40000 b, 40000 c");
    }
}

// The saver's own file keeps its set-user-ID and set-group-ID bits. The
// system clears them at a write by anyone but the superuser, so a save run by
// the file's owner, an ordinary user, must set them after its last write.
TEST(SaveFileKeepsTheFile, TheSetIdBitsOfTheSaversOwnFile) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "written in place" : "replaced");
        TempFolder folder;
        folder.write("level.txt", kOld);
        if (linked) {
            ASSERT_EQ(::link(folder.file("level.txt").c_str(), folder.file("copy.txt").c_str()), 0);
        }
        if (IsRoot()) {
            for (const char* name : {"", "level.txt"})
                ASSERT_EQ(::chown(folder.file(name).c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(::chmod(folder.file("level.txt").c_str(), 06754), 0);

        EXPECT_EQ(InChild(AsOrdinaryUser, [&] { Save(folder.file("level.txt"), kNew); }), "");
        EXPECT_EQ(folder.read("level.txt"), kNew);
        EXPECT_EQ(Status(folder.file("level.txt")).st_mode & 07777, 06754u);
    }
}

// A set-group-ID bit for a group the saver is not in is the system's to
// drop at a write, and the saver may not set it again: the save goes on
// without it rather than fail and lose the level.
TEST(SaveFileKeepsTheFile, ASetGroupIdBitTheSaverMayNotSetDoesNotStopTheSave) {
    if (!IsRoot()) GTEST_SKIP() << "needs a file of the saver's own in a group it is not in";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "written in place" : "replaced");
        TempFolder folder;
        folder.write("level.txt", kOld);
        if (linked) {
            ASSERT_EQ(::link(folder.file("level.txt").c_str(), folder.file("copy.txt").c_str()), 0);
        }
        for (const char* name : {"", "level.txt"})
            ASSERT_EQ(::chown(folder.file(name).c_str(), kNobody, 0), 0);
        ASSERT_EQ(::chmod(folder.file("level.txt").c_str(), 02775), 0);

        EXPECT_EQ(InChild(AsOrdinaryUser, [&] { Save(folder.file("level.txt"), kNew); }), "");
        EXPECT_EQ(folder.read("level.txt"), kNew);
        EXPECT_EQ(Status(folder.file("level.txt")).st_mode & 0777, 0775u);
    }
}

// Sets or clears the append-only flag of a folder (chattr +a / -a); false
// where its file system has no such flag or the caller may not set it.
bool SetAppendOnly(const std::string& folder, bool on) {
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

// A scratch folder on a file system that has append-only folders: beside the
// test's other scratch folders, or else on an ext4 image mounted for the test
// (tmpfs has no such flag). path() is empty, and why() says why, where
// neither can be had.
class FlaggableFolder {
public:
    FlaggableFolder() {
        if (Try(scratch_.file("folder"))) return;
        const std::string image = scratch_.file("ext4.img");
        const std::string mount = scratch_.file("mnt");
        if (std::system("command -v mkfs.ext4 >/dev/null 2>&1") != 0) {
            why_ = "the scratch folder has no append-only flag, and mkfs.ext4 is missing";
            return;
        }
        std::ofstream(image).close();
        if (::truncate(image.c_str(), 16 << 20) != 0 || ::mkdir(mount.c_str(), 0755) != 0 ||
            std::system(("mkfs.ext4 -q -F '" + image + "' >/dev/null 2>&1").c_str()) != 0 ||
            std::system(("mount -o loop '" + image + "' '" + mount + "' 2>/dev/null").c_str()) !=
                0) {
            why_ = "the scratch folder has no append-only flag, and no ext4 image could be mounted";
            return;
        }
        mount_ = mount;
        if (!Try(mount + "/folder")) why_ = "no append-only flag even on a mounted ext4 image";
    }
    ~FlaggableFolder() {
        if (!path_.empty()) SetAppendOnly(path_, false);
        // Best effort in a destructor: a mount left behind is the machine's, not the test's.
        if (!mount_.empty() && std::system(("umount '" + mount_ + "'").c_str()) != 0) return;
    }
    const std::string& path() const { return path_; }
    const std::string& why() const { return why_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    bool Try(const std::string& folder) {
        if (::mkdir(folder.c_str(), 0755) != 0 || !SetAppendOnly(folder, true) ||
            !SetAppendOnly(folder, false))
            return false;
        path_ = folder;
        return true;
    }

    TempFolder scratch_;
    std::string mount_;
    std::string path_;
    std::string why_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// In a folder where names may be added but not removed or replaced (chattr
// +a), a file cannot be replaced by another: it is written in place, and no
// save makes a file there that it could not remove.
TEST(SaveFileKeepsTheFile, InAnAppendOnlyFolder) {
    if (!IsRoot()) GTEST_SKIP() << "only the superuser may make a folder append-only";
    FlaggableFolder folder;
    if (folder.path().empty()) GTEST_SKIP() << folder.why();
    constexpr unsigned kTmpFile = O_TMPFILE & ~O_DIRECTORY;
    const struct {
        const char* name;
        bool exists;
        bool named; // the file system cannot make unnamed files
        const char* message;
    } cases[] = {
        {"a file of the saver's own", true, false, ""},
        {"a file of the saver's own, no unnamed files", true, true, ""},
        {"a new file", false, false, ""},
        // Its file would need a temporary name, which could not be removed.
        {"a new file, no unnamed files", false, true, "EPERM"},
    };
    ASSERT_TRUE(SetAppendOnly(folder.path(), true));
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing can be removed here: each case has a name of its own.
        const std::string name = "level" + std::to_string(++number) + ".txt";
        if (c.exists) {
            std::ofstream(folder.file(name), std::ios::binary) << kOld;
        }
        auto names = folder.names();
        const ino_t inode = c.exists ? Status(folder.file(name)).st_ino : 0;

        EXPECT_EQ(InChild(
                      [&] {
                          if (c.named)
                              test::ApplySyscallRules({{SYS_openat, EOPNOTSUPP, kTmpFile}});
                      },
                      [&] { Save(folder.file(name), kNew); }),
                  c.message);
        const bool saved = std::string(c.message).empty();
        EXPECT_EQ(ReadFile(folder.file(name)), saved ? kNew : c.exists ? kOld : "");
        if (c.exists) {
            EXPECT_EQ(Status(folder.file(name)).st_ino, inode);
        }
        if (saved && !c.exists) names.push_back(name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(folder.names(), names);
    }
}

// Each way a save can fail once it has begun, in place and by rename: the
// file keeps its old bytes, under every name, and nothing is left beside it.
TEST(SaveFileKeepsTheFile, AFailedSaveLeavesTheOldBytes) {
    const std::string level1200 = std::string(1198, 'o') + "\r\n";
    const std::string level1104 = std::string(1102, 'n') + "\r\n";
    const struct {
        const char* name;
        bool inPlace; // a second name makes the save write in place
        std::string bytes;
        std::function<void()> fault;
        std::string message;
        std::string old = kOld;
    } cases[] = {
        // A program that does not ignore SIGXFSZ dies at a write past the
        // limit: the save must not write where it could not finish.
        {"in place, a size limit below the old file's size, the signal not ignored", true,
         level1104, [] { test::LimitFileSize(1024, false); }, "EFBIG", level1200},
        {"in place, a size limit below the old size, no put-back possible", true, "short\r\n",
         [] {
             test::LimitFileSize(1024);
             test::ApplySyscallRules({{SYS_fsync, EIO}});
         },
         "EFBIG"},
        {"in place, a size limit below the new size, the signal not ignored", true,
         std::string(8000, 'n'), [] { test::LimitFileSize(5000, false); }, "EFBIG"},
        {"by rename, a size limit below the new size, the signal not ignored", false,
         std::string(8000, 'n'), [] { test::LimitFileSize(5000, false); }, "EFBIG"},
        {"in place, a write past the size limit", true, std::string(8000, 'n'),
         [] { test::LimitFileSize(5000); }, "EFBIG"},
        {"in place, a sync that fails after a shorter file was written", true, "short\r\n",
         [] {
             test::ApplySyscallRules({{SYS_fsync, EIO}});
         },
         "EIO"},
        {"in place, a full disk", true, std::string(8000, 'n'),
         [] {
             test::ApplySyscallRules({{SYS_fallocate, ENOSPC}});
         },
         "ENOSPC"},
        {"by rename, a write past the size limit", false, std::string(8000, 'n'),
         [] { test::LimitFileSize(5000); }, "EFBIG"},
        {"by rename, a sync that fails", false, kNew,
         [] {
             test::ApplySyscallRules({{SYS_fsync, EIO}});
         },
         "EIO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("level.txt", c.old);
        if (c.inPlace) {
            ASSERT_EQ(::link(folder.file("level.txt").c_str(), folder.file("copy.txt").c_str()), 0);
        }
        const auto names = folder.names();

        EXPECT_EQ(InChild(c.fault, [&] { Save(folder.file("level.txt"), c.bytes); }), c.message);
        EXPECT_EQ(folder.read("level.txt"), c.old);
        if (c.inPlace) {
            EXPECT_EQ(folder.read("copy.txt"), c.old);
        }
        EXPECT_EQ(folder.names(), names);
    }
}

// In a sticky folder anyone may write, as /tmp, a link is followed only when
// it belongs to the saver or to the folder's owner, whatever the system's own
// setting: another user may have planted it to make the saver write elsewhere.
TEST(SaveFileLinks, APlantedLinkInASharedFolderIsNotFollowed) {
    if (!IsRoot()) GTEST_SKIP() << "only the superuser can give links to other users";
    const struct {
        const char* name;
        mode_t sharedMode;
        uid_t sharedOwner;
        const char* path;                                 // saved, under the folder
        std::vector<std::pair<const char*, uid_t>> links; // made in shared/ to ../target.txt
        bool asNobody;
        bool followed;
    } cases[] = {
        {"another user's link, saved by the superuser",
         01777,
         0,
         "shared/level.txt",
         {{"level.txt", kNobody}},
         false,
         false},
        {"another user's link, saved by an ordinary user",
         01777,
         0,
         "shared/level.txt",
         {{"level.txt", kSomeoneElse}},
         true,
         false},
        {"another user's link to a folder on the way",
         01777,
         0,
         "shared/folder/target.txt",
         {{"folder", kNobody}},
         false,
         false},
        {"a link of the saver's own",
         01777,
         0,
         "shared/level.txt",
         {{"level.txt", kNobody}},
         true,
         true},
        {"a link of the folder's owner",
         01777,
         kNobody,
         "shared/level.txt",
         {{"level.txt", kNobody}},
         false,
         true},
        {"another user's link in a folder that is not sticky",
         0777,
         0,
         "shared/level.txt",
         {{"level.txt", kNobody}},
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ::chmod(folder.path().c_str(), 0755);
        folder.write("target.txt", kOld);
        ::chmod(folder.file("target.txt").c_str(), 0666); // a refusal is not the file's permissions
        ASSERT_EQ(::mkdir(folder.file("shared").c_str(), 0), 0);
        ASSERT_EQ(::chown(folder.file("shared").c_str(), c.sharedOwner, c.sharedOwner), 0);
        ASSERT_EQ(::chmod(folder.file("shared").c_str(), c.sharedMode), 0);
        for (const auto& [name, owner] : c.links) {
            const std::string link = folder.file("shared/") + name;
            const std::string to = std::string(name) == "folder" ? ".." : "../target.txt";
            ASSERT_EQ(::symlink(to.c_str(), link.c_str()), 0);
            ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
        }
        const auto names = folder.names();

        const std::string message = InChild(
            c.asNobody ? AsOrdinaryUser : [] {}, [&] { Save(folder.file(c.path), kNew); });
        EXPECT_EQ(message, c.followed ? "" : "EACCES");
        EXPECT_EQ(folder.read("target.txt"), c.followed ? kNew : kOld);
        EXPECT_EQ(folder.names(), names);
        for (const auto& [name, owner] : c.links)
            EXPECT_TRUE(S_ISLNK(Status(folder.file("shared/") + name).st_mode));
    }
}

// Outside shared folders, the save lands in the file the system itself would open.
TEST(SaveFileLinks, PathsLeadWhereTheSystemWouldOpen) {
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.file("sub").c_str(), 0755), 0);
    const struct {
        const char* link;
        std::string to;
    } links[] = {
        {"relative", "sub/inner.txt"}, {"absolute", folder.file("sub/inner.txt")},
        {"chain", "relative"},         {"to sub", "sub"},
        {"sub/up", "../real.txt"},
    };
    for (const auto& l : links)
        ASSERT_EQ(::symlink(l.to.c_str(), folder.file(l.link).c_str()), 0);
    const char* paths[] = {
        "relative",        "absolute",   "chain",          "to sub/inner.txt",   "sub/up",
        "sub/../real.txt", "./real.txt", "sub//inner.txt", "to sub/../real.txt", "to sub/new.txt",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        folder.write("real.txt", kOld);
        folder.write("sub/inner.txt", kOld);
        ::unlink(folder.file("sub/new.txt").c_str());
        const std::string full = folder.file(path);
        Save(full, kNew);
        // What the system opens under that path now holds the new bytes.
        std::ifstream opened(full, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(opened), {}), kNew);
        const int changed = (folder.read("real.txt") == kNew) +
                            (folder.read("sub/inner.txt") == kNew) +
                            (folder.exists("sub/new.txt") ? 1 : 0);
        EXPECT_EQ(changed, 1);
        for (const auto& l : links)
            EXPECT_TRUE(S_ISLNK(Status(folder.file(l.link)).st_mode));
    }
}

// A kill at any step of a save leaves either the old or the new file, and at
// worst one temporary file, which the next save into the folder removes.
TEST(SaveFileLeavesNothingBehind, AKillAtAnyStepAndTheNextSave) {
    constexpr unsigned kTmpFile = O_TMPFILE & ~O_DIRECTORY;
    const SyscallRule namedTemps{SYS_openat, EOPNOTSUPP, kTmpFile};
    enum Target { New, Own, Linked };
    const struct {
        const char* name;
        Target target;
        bool named; // the file system cannot make unnamed files
        long killedAt;
        const char* left; // in level.txt: "old", "new" or "none"
        bool tempLeft;
    } cases[] = {
        {"new file, at the sync", New, false, SYS_fsync, "none", false},
        {"new file, at the naming", New, false, SYS_linkat, "none", false},
        {"replacing, at the sync", Own, false, SYS_fsync, "old", false},
        {"replacing, at the naming", Own, false, SYS_linkat, "old", false},
        {"replacing, at the rename", Own, false, SYS_renameat, "old", true},
        {"named, new file, at the sync", New, true, SYS_fsync, "none", true},
        {"named, new file, at the rename", New, true, SYS_renameat2, "none", true},
        {"named, replacing, at the sync", Own, true, SYS_fsync, "old", true},
        {"named, replacing, at the rename", Own, true, SYS_renameat, "old", true},
        {"replacing, at the lock", Own, false, SYS_flock, "old", false},
        {"in place, at the lock", Linked, false, SYS_flock, "old", false},
        {"in place, at reading the old bytes", Linked, false, SYS_pread64, "old", false},
        {"in place, at the write", Linked, false, SYS_pwrite64, "old", false},
        // The new level is shorter: its bytes are over the old ones, not yet cut.
        {"in place, at the truncation", Linked, false, SYS_ftruncate, "mixed", false},
        {"in place, at the sync", Linked, false, SYS_fsync, "new", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("mine.txt", "the user's\n");
        if (c.target != New) folder.write("level.txt", kOld);
        if (c.target == Linked) {
            ASSERT_EQ(::link(folder.file("level.txt").c_str(), folder.file("copy.txt").c_str()), 0);
        }
        const auto names = folder.names();

        EXPECT_EQ(InChild(
                      [&] {
                          std::vector<SyscallRule> rules = {{c.killedAt}};
                          if (c.named) rules.push_back(namedTemps);
                          test::ApplySyscallRules(rules);
                      },
                      [&] { Save(folder.file("level.txt"), kNew); }),
                  "child died of signal 31");
        const std::string left = !folder.exists("level.txt")        ? "none"
                                 : folder.read("level.txt") == kOld ? "old"
                                 : folder.read("level.txt") == kNew ? "new"
                                                                    : "mixed";
        EXPECT_EQ(left, c.left);
        std::vector<std::string> temps;
        for (const auto& name : folder.names())
            if (name.starts_with(".trovik-save-")) temps.push_back(name);
        EXPECT_EQ(temps.size(), c.tempLeft ? 1u : 0u);

        Save(folder.file("mine.txt"), "saved again\n");
        EXPECT_EQ(folder.names(), names);
    }
}

// Leaves in `folder` what a save over its file `name`, killed just before its
// rename, leaves there: the new file under a temporary name, which it returns.
std::string LeaveTempOfAKilledSave(const TempFolder& folder, const std::string& name) {
    const auto before = folder.names();
    const std::string message =
        InChild([] { test::ApplySyscallRules({{SYS_renameat}}); },
                [&] { Save(folder.file(name), "left by a killed save\n"); });
    if (message != "child died of signal 31") throw std::runtime_error("the save was not killed");
    std::vector<std::string> added;
    const auto after = folder.names();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    if (added.size() != 1) throw std::runtime_error("the killed save left no temporary file");
    return added.front();
}

// Two editors at once: one's save does not remove the other's file in progress.
TEST(SaveFileLeavesNothingBehind, AnotherSaveInProgressKeepsItsFile) {
    constexpr unsigned kTmpFile = O_TMPFILE & ~O_DIRECTORY;
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary files" : "unnamed temporary files");
        TempFolder folder;
        folder.write("level.txt", kOld);
        folder.write("killed.txt", kOld);
        const std::string message = InChild(
            [&] {
                if (named) test::ApplySyscallRules({{SYS_openat, EOPNOTSUPP, kTmpFile}});
            },
            [&] {
                SaveFile first;
                first.open(folder.file("level.txt"));
                first.write(kNew);
                const std::string stale = LeaveTempOfAKilledSave(folder, "killed.txt");
                const auto during = folder.names();
                Save(folder.file("other.txt"), "the other editor's\n");
                // Only the stale file went.
                auto expected = during;
                std::erase(expected, stale);
                expected.push_back("other.txt");
                std::sort(expected.begin(), expected.end());
                if (folder.names() != expected) throw std::runtime_error("the wrong files went");
                first.commit();
            });
        EXPECT_EQ(message, "");
        EXPECT_EQ(folder.read("level.txt"), kNew);
        EXPECT_EQ(folder.names(),
                  (std::vector<std::string>{"killed.txt", "level.txt", "other.txt"}));
    }
}

// Only what a save of ours left is removed: a file of the user's stays,
// whatever its name, even a copy of such a leftover.
TEST(SaveFileLeavesNothingBehind, TheUsersFilesStayWhateverTheirNames) {
    TempFolder folder;
    folder.write("level.txt", kOld);
    const std::string stale = LeaveTempOfAKilledSave(folder, "level.txt");
    const std::vector<std::pair<std::string, std::string>> users = {
        {".trovik-save-backup2024", "the user's backup\n"},
        {".trovik-save-copy000000", folder.read(stale)},
    };
    for (const auto& [name, bytes] : users)
        folder.write(name, bytes);
    // As `cp -a` copies it, with the leftover's attributes.
    const std::string copy = ".trovik-save-acopy00000";
    folder.write(copy, folder.read(stale));
    ASSERT_EQ(::setxattr(folder.file(copy).c_str(), kTempMark, stale.data(), stale.size(), 0), 0);

    Save(folder.file("other.txt"), kNew);
    for (const auto& [name, bytes] : users)
        EXPECT_EQ(folder.read(name), bytes) << name;
    EXPECT_TRUE(folder.exists(copy));
    EXPECT_FALSE(folder.exists(stale));
    EXPECT_EQ(folder.names().size(), 5u);
}

// A folder the saver may not read cannot be synced itself; its file system is.
// Where that fails too, the save says so instead of claiming success.
TEST(SaveFileDurability, AFolderThatCannotBeSynced) {
    if (!IsRoot()) GTEST_SKIP() << "needs a folder of another user's";
    for (const bool syncFails : {false, true}) {
        SCOPED_TRACE(syncFails ? "and its file system cannot be synced" : "its file system synced");
        TempFolder folder;
        ::chmod(folder.path().c_str(), 0755);
        ASSERT_EQ(::mkdir(folder.file("drop").c_str(), 0333), 0); // write and search, no read
        ASSERT_EQ(::chown(folder.file("drop").c_str(), kNobody, kNobody), 0);
        const std::string message = InChild(
            [&] {
                AsOrdinaryUser();
                if (syncFails) test::ApplySyscallRules({{SYS_syncfs, EIO}});
            },
            [&] { Save(folder.file("drop/level.txt"), kNew); });
        EXPECT_EQ(message, syncFails ? "EIO" : "");
    }
}

} // namespace
} // namespace trovik::files
