#include "tests/support/posix_support.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <memory>
#include <seccomp.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace trovik::test {

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/trovik-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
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
    return std::filesystem::exists(std::filesystem::symlink_status(file(name)));
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

std::string InChild(const std::function<void()>& limit, const std::function<void()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        ::close(channel[0]);
        std::string message;
        try {
            limit();
            body();
        } catch (const std::system_error& error) {
            const char* name = ::strerrorname_np(error.code().value());
            message = name ? name : "error " + std::to_string(error.code().value());
        } catch (const std::exception& error) {
            message = error.what();
        }
        if (!message.empty() && ::write(channel[1], message.data(), message.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return "child died of signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return message;
}

void AsOrdinaryUser() {
    if (::geteuid() != 0) return;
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
        const std::uint32_t action = rule.error == 0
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
    // Sets no_new_privs first, which lets an unprivileged process load it.
    if (seccomp_load(filter.get()) != 0) throw std::runtime_error("cannot filter system calls");
}

void LimitFileSize(std::size_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
}

} // namespace trovik::test
