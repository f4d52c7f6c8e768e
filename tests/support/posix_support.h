#pragma once

// Test fixtures that need the system only: scratch folders, and child
// processes run with limits, as another user, or with system calls that
// fail or kill.

#include <functional>
#include <string>
#include <vector>

namespace trovik::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; } // no trailing "/"
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> names() const; // sorted, hidden files included

private:
    std::string path_;
};

// Runs `body` in a child process, after `limit` (a resource limit that must
// not touch the test process), and returns what the body raised: the name of
// the error for a std::system_error ("EACCES"), the text of any other
// exception, "" when it raised none, a description when the child died.
std::string InChild(const std::function<void()>& limit, const std::function<void()>& body);

// Drops the calling process's rights to those of the ordinary user nobody
// (65534) when it runs as the superuser, who may read and write anything.
void AsOrdinaryUser();

// Makes chosen system calls of the calling process (a child: this cannot be
// undone) end it on the spot, as a kill at that moment would, or fail.
struct SyscallRule {
    long number;
    int error = 0;         // 0: the process is killed (SIGSYS); else the call fails with it
    unsigned flagsArg = 0; // for openat: only calls whose flags hold one of these bits
};
void ApplySyscallRules(const std::vector<SyscallRule>& rules);

// Lowers the file-size limit of the calling process to `bytes`; writes past
// it then fail with EFBIG instead of ending the process.
void LimitFileSize(std::size_t bytes);

} // namespace trovik::test
