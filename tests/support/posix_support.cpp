/*
 * Gives tests POSIX helpers: a scratch folder that is removed with its contents on destruction, a
 * forked child that runs a limit step and then a body, and limits to apply inside that child. The
 * limits drop root, install a seccomp filter, or cap file size. ChildProcess makes three pipes
 * before forking. The child reports an exception's text on one pipe and stores the pause pipe ends
 * in globals, which ApplySyscallRules later hands to a supervising thread. In the parent, paused
 * waits for the child's first paused call, resume releases it, and result gathers the text and
 * exit status once.
 */
#include "tests/support/posix_support.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <linux/seccomp.h>
#include <memory>
#include <seccomp.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace trovik::test {

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR is used only when it is set and not empty. mkdtemp replaces the X's in place, so
    // pattern becomes the created folder's path.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/trovik-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error is swallowed so that the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
    // Binary and truncating, so the file holds exactly these bytes. A failed open leaves the
    // stream failed, so the check after the write also catches it.
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + name);
}

std::string TempFolder::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool TempFolder::exists(const std::string& name) const {
    // symlink_status does not follow links, so a dangling link still counts as present.
    return std::filesystem::exists(std::filesystem::symlink_status(file(name)));
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        found.push_back(entry.path().filename().string());
    // Sorted because directory iteration order is unspecified.
    std::sort(found.begin(), found.end());
    return found;
}

namespace {

// In a ChildProcess: where a paused call reports, and waits for the test.
int pauseReached = -1;
// Both stay -1 outside a ChildProcess child. ApplySyscallRules uses that to refuse pause rules
// there.
int pauseGo = -1;

std::string Describe(const std::system_error& error) {
    // strerrorname_np gives the symbolic errno name, or null for a number it does not know.
    const char* name = ::strerrorname_np(error.code().value());
    return name ? name : "error " + std::to_string(error.code().value());
}

void Pipe(int ends[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
}

// Resets the descriptor to -1, so closing twice is harmless.
void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Answers the filter's notices: the first call waits until the test says go,
// every call then goes on as the system would have run it.
void Supervise(int listener, int reached, int go) {
    seccomp_notif* request = nullptr;
    seccomp_notif_resp* response = nullptr;
    if (seccomp_notify_alloc(&request, &response) != 0) ::_exit(3);
    bool waited = false;
    for (;;) {
        // The request is cleared before each receive, because the kernel refuses a notice buffer
        // that is not zeroed.
        std::memset(request, 0, sizeof *request);
        if (seccomp_notify_receive(listener, request) != 0) continue;
        if (!waited) {
            waited = true;
            char byte = 'p';
            // Only the first notice makes the handshake. Any pipe failure ends the whole child
            // with status 3, which result reports as "child failed".
            if (::write(reached, &byte, 1) != 1 || ::read(go, &byte, 1) != 1) ::_exit(3);
        }
        response->id = request->id;
        response->error = 0;
        response->val = 0;
        // CONTINUE lets the kernel run the call itself; error and val must be 0 with this flag.
        response->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        // Fails only for a call given up meanwhile: nothing is waiting for the answer.
        (void)seccomp_notify_respond(listener, response);
    }
}

} // namespace

ChildProcess::ChildProcess(const std::function<void()>& limit, const std::function<void()>& body) {
    int message[2], reached[2], go[2];
    Pipe(message);
    Pipe(reached);
    Pipe(go);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    // The child closes the ends it does not use, so the parent sees end of file on the pipes as
    // soon as the child exits.
    if (pid_ == 0) {
        ::close(message[0]);
        ::close(reached[0]);
        ::close(go[1]);
        pauseReached = reached[1];
        pauseGo = go[0];
        std::string text;
        try {
            // An exception from limit or body becomes the reported text. A system_error is
            // reported by its errno name.
            limit();
            body();
        } catch (const std::system_error& error) {
            text = Describe(error);
        } catch (const std::exception& error) {
            text = error.what();
        }
        // _exit skips destructors and exit handlers copied from the parent. A failed report exits
        // with status 2.
        if (!text.empty() && ::write(message[1], text.data(), text.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(message[1]);
    ::close(reached[1]);
    ::close(go[0]);
    // The parent closed the child's ends above. A read on reached_ therefore returns 0 when the
    // child ends without pausing.
    message_ = message[0];
    reached_ = reached[0];
    go_ = go[1];
}

ChildProcess::~ChildProcess() {
    // A child not yet collected is killed and reaped, so no zombie process is left behind.
    if (!ended_) {
        kill();
        result();
    }
    Close(message_);
    Close(reached_);
    Close(go_);
}

bool ChildProcess::paused() {
    char byte = 0;
    ssize_t got = 0;
    do {
        got = ::read(reached_, &byte, 1);
    } while (got < 0 && errno == EINTR);
    // False when the child ended without reaching a paused call. A read interrupted by a signal is
    // retried.
    return got == 1;
}

void ChildProcess::resume() {
    const char byte = 'g';
    if (::write(go_, &byte, 1) != 1) throw std::runtime_error("cannot resume the child");
}

void ChildProcess::kill() {
    if (!ended_) ::kill(pid_, SIGKILL);
}

std::string ChildProcess::result() {
    // Cached: only the first call reads and waits, and later calls return the same string.
    if (ended_) return result_;
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    // Reads until end of file, which comes once every copy of the write end is closed, normally
    // when the child exits.
    while ((got = ::read(message_, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    // A signal death or a nonzero exit replaces the text. An empty result means the body returned
    // without throwing.
    if (WIFSIGNALED(status))
        result_ = "child died of signal " + std::to_string(WTERMSIG(status));
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        result_ = "child failed";
    else
        result_ = text;
    return result_;
}

std::string InChild(const std::function<void()>& limit, const std::function<void()>& body) {
    // The temporary is collected before it is destroyed, so its destructor has nothing left to
    // kill.
    return ChildProcess(limit, body).result();
}

void AsOrdinaryUser() {
    if (::geteuid() != 0) return;
    // The groups are cleared and the group ID is set before the user ID, because after setuid the
    // process could no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        throw std::runtime_error("cannot drop privileges");
}

void ApplySyscallRules(const std::vector<SyscallRule>& rules) {
    // A call of another architecture's numbering ends the process too.
    const std::unique_ptr<void, void (*)(scmp_filter_ctx)> filter(seccomp_init(SCMP_ACT_ALLOW),
                                                                  seccomp_release);
    if (!filter ||
        seccomp_attr_set(filter.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0)
        throw std::runtime_error("cannot make a system call filter");
    for (const SyscallRule& rule : rules) {
        // A pause rule sends a notice to the supervisor. Otherwise an error of 0 kills the
        // process, and any other value makes the call fail with that errno.
        const std::uint32_t action = rule.pause ? SCMP_ACT_NOTIFY
                                     : rule.error == 0
                                         ? SCMP_ACT_KILL_PROCESS
                                         : SCMP_ACT_ERRNO(static_cast<std::uint16_t>(rule.error));
        const int number = static_cast<int>(rule.number);
        int added = 0;
        if (rule.flagsArg == 0) {
            added = seccomp_rule_add(filter.get(), action, number, 0);
        } else {
            // Any one of the bits: one rule each, since a comparison masks for all of them.
            for (unsigned bit = 1; bit != 0 && added == 0; bit <<= 1) {
                if ((rule.flagsArg & bit) == 0) continue;
                added = seccomp_rule_add(filter.get(), action, number, 1,
                                         SCMP_A2(SCMP_CMP_MASKED_EQ, bit, bit));
            }
        }
        if (added != 0)
            throw std::runtime_error("cannot filter system call " + std::to_string(number));
    }
    const bool pauses = std::any_of(rules.begin(), rules.end(), [](auto& r) { return r.pause; });
    // Checked before loading, so a refused filter is never installed.
    if (pauses && pauseReached < 0) throw std::runtime_error("only a ChildProcess can pause");
    // Sets no_new_privs first, which lets an unprivileged process load it.
    if (seccomp_load(filter.get()) != 0) throw std::runtime_error("cannot filter system calls");
    if (!pauses) return;
    // The thread inherits the filter; it makes none of the calls tests pause.
    const int listener = seccomp_notify_fd(filter.get());
    if (listener < 0) throw std::runtime_error("no notices from the system call filter");
    // Detached: it serves notices for the rest of the child's life and ends when the child calls
    // _exit.
    std::thread(Supervise, listener, pauseReached, pauseGo).detach();
}

void LimitFileSize(std::size_t bytes, bool ignoreSignal) {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
    // process.
    if (ignoreSignal) std::signal(SIGXFSZ, SIG_IGN);
    // The soft and hard limits are equal, so an unprivileged process cannot raise the cap again.
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
}

} // namespace trovik::test
