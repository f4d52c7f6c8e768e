// Saving over each kind of target (none yet, a file of one's own, one with a
// second name, one with an extended attribute, links to either), in any
// chunks, past the save's 64 KiB buffer too, committed or dropped, under a
// file-size limit that makes writes fail anywhere, with a temporary file left
// by an earlier save beside it and a file of the user's named like one.
// Afterwards the file holds all the new bytes or all the old ones under every
// name, links are still links, extended attributes are kept, and the folder
// holds the user's files only. Built on the file layer alone.

#include "files/save_file.h"
#include "files/save_temp.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <system_error>

using namespace trovik;
namespace fs = std::filesystem;

namespace {

// A scratch folder for the whole run, removed when the process ends.
const fs::path& Scratch() {
    static const fs::path folder = [] {
        std::string pattern = fs::temp_directory_path().string() + "/trovik-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    static const bool removeAtExit = (std::atexit([] {
                                          std::error_code ignored;
                                          fs::remove_all(Scratch(), ignored);
                                      }),
                                      true);
    (void)removeAtExit;
    return folder;
}

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

enum class Target { New, Own, Linked, WithAttribute, LinkToOwn, LinkToNew, kMaxValue = LinkToNew };

std::optional<std::string> Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

// Lowers the soft file-size limit for the save, and raises it back after:
// libFuzzer writes its own files between inputs.
class SizeLimit {
public:
    explicit SizeLimit(std::optional<rlim_t> bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        if (!bytes) return;
        const rlimit lowered{std::min(*bytes, saved_.rlim_max), saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~SizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ignoreSizeSignal = (std::signal(SIGXFSZ, SIG_IGN), true);
    (void)ignoreSizeSignal;
    FuzzedDataProvider input(data, size);
    const auto target = input.ConsumeEnum<Target>();
    const bool commit = input.ConsumeBool();
    const bool staleTemp = input.ConsumeBool();
    std::optional<rlim_t> limit;
    if (input.ConsumeBool()) limit = input.ConsumeIntegralInRange<rlim_t>(0, 300000);
    const std::string old = input.ConsumeRandomLengthString(100000);
    std::vector<std::string> chunks;
    while (input.remaining_bytes() > 0 && chunks.size() < 32)
        chunks.push_back(input.ConsumeRandomLengthString(100000));

    const fs::path folder = Scratch() / "save";
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    fs::path file = folder / "level.txt";        // where the bytes land
    const fs::path saved = folder / "level.txt"; // the name saved to
    const bool exists = target != Target::New && target != Target::LinkToNew;
    switch (target) {
    case Target::New:
        break;
    case Target::Own:
        Write(file, old);
        break;
    case Target::Linked:
        Write(file, old);
        fs::create_hard_link(file, folder / "copy.txt");
        break;
    case Target::WithAttribute:
        Write(file, old);
        if (::setxattr(file.c_str(), "user.trovik", "kept", 4, 0) != 0)
            Broken("the fuzzing folder takes no extended attributes");
        break;
    case Target::LinkToOwn:
        file = folder / "real.txt";
        Write(file, old);
        fs::create_symlink("real.txt", saved);
        break;
    case Target::LinkToNew:
        file = folder / "sub" / "new.txt";
        fs::create_symlink("sub/new.txt", saved);
        break;
    }
    // Named like a temporary file, but the user's.
    Write(file.parent_path() / ".trovik-save-backup2024", "the user's");
    const std::set<std::string> userNames = Names(folder);
    // Left by an earlier save into the folder the bytes land in, with the
    // mark such a file carries: the save removes it.
    if (staleTemp) {
        const std::string name = ".trovik-save-0123456789";
        const fs::path stale = file.parent_path() / name;
        Write(stale, "left by a killed save");
        if (::setxattr(stale.c_str(), files::kTempMark, name.data(), name.size(), 0) != 0)
            Broken("the fuzzing folder takes no extended attributes");
    }

    std::string written;
    for (const std::string& chunk : chunks)
        written += chunk;
    bool failed = false;
    {
        const SizeLimit sizeLimit(limit);
        try {
            files::SaveFile save;
            save.open(saved.string());
            for (const std::string& chunk : chunks)
                save.write(chunk);
            if (commit) save.commit();
        } catch (const std::system_error& error) {
            // Only the size limit makes a save fail here.
            if (!limit || error.code().value() != EFBIG) Broken("the save failed");
            failed = true;
        }
    }

    std::set<std::string> expectedNames = userNames;
    const std::optional<std::string> now = Read(file);
    if (commit && !failed) {
        if (now != written) Broken("a committed save does not hold the new bytes");
        if (target == Target::LinkToNew) expectedNames.insert("sub/new.txt");
        if (target == Target::New) expectedNames.insert("level.txt");
    } else if (exists ? now != old : now.has_value()) {
        Broken("a dropped or failed save changed the file");
    }
    if (target == Target::Linked && Read(folder / "copy.txt") != now)
        Broken("the file's second name shows other bytes");
    if ((target == Target::LinkToOwn || target == Target::LinkToNew) && !fs::is_symlink(saved))
        Broken("the link was replaced");
    if (target == Target::WithAttribute) {
        char value[8] = {};
        if (::getxattr(file.c_str(), "user.trovik", value, sizeof value) != 4)
            Broken("the extended attribute was lost");
    }
    if (Names(folder) != expectedNames) Broken("the folder holds other files than the user's");
    return 0;
}
