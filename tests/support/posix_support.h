#pragma once

// Test fixtures that need the system only: scratch folders, and child
// processes run with limits, as another user, or with system calls that
// fail or kill.

#include <functional>
#include <string>
#include <sys/types.h>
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

// As InChild, while the test goes on: the child starts at once. A child whose
// system call rules pause it (PauseAt) stops at that call until resume().
class ChildProcess {
public:
    ChildProcess(const std::function<void()>& limit, const std::function<void()>& body);
    ~ChildProcess(); // a child still running is killed
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Waits until the child stops at its paused call: true; false when it
    // ended without getting there.
    bool paused();
    // Lets the paused call go on.
    void resume();
    // Ends the child on the spot (SIGKILL).
    void kill();
    // Waits for the end; what InChild returns.
    std::string result();

private:
    pid_t pid_ = -1;
    int message_ = -1; // the child's report
    int reached_ = -1; // a byte when the child stops at its paused call
    int go_ = -1;      // a byte lets it go on
    bool ended_ = false;
    std::string result_;
};

// Drops the calling process's rights to those of the ordinary user nobody
// (65534) when it runs as the superuser, who may read and write anything.
void AsOrdinaryUser();

// Makes chosen system calls of the calling process (a child: this cannot be
// undone) end it on the spot, as a kill at that moment would, or fail, or,
// in a ChildProcess, wait for the test.
struct SyscallRule {
    long number;
    int error = 0;         // 0: the process is killed (SIGSYS); else the call fails with it
    unsigned flagsArg = 0; // for openat: only calls whose flags hold one of these bits
    bool pause = false;    // the first call any pausing rule matches waits for resume()
};
inline SyscallRule PauseAt(long number, unsigned flagsArg = 0) {
    return {number, 0, flagsArg, true};
}
void ApplySyscallRules(const std::vector<SyscallRule>& rules);

// Lowers the file-size limit of the calling process to `bytes`; writes past
// it then fail with EFBIG, or, unless `ignoreSignal`, end the process with
// SIGXFSZ as they do for a program that does not ignore it.
void LimitFileSize(std::size_t bytes, bool ignoreSignal = true);

} // namespace trovik::test
