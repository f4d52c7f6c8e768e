#include "tests/support/test_support.h"

#include "core/failure.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

bool ScriptedDialog::Execute() {
    ++shown;
    titles.push_back(Title);
    folders.push_back(InitialDir);
    if (answers.empty()) throw std::logic_error("the dialog was shown more often than scripted");
    const std::optional<Text> answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    FileName = *answer;
    return true;
}

std::string FailureInChild(const std::function<void()>& limit, const std::function<void()>& body) {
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
        } catch (const Failure& failure) {
            message = ToUtf8(failure.message());
        } catch (const std::exception& error) {
            message = std::string("unexpected: ") + error.what();
        }
        if (!message.empty() && ::write(channel[1], message.data(), message.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<std::size_t>(got));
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
#if defined(__x86_64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
#error "no system call filter for this processor"
#endif
    constexpr std::uint32_t kNumber = offsetof(seccomp_data, nr);
    // The low half of the third argument (little-endian).
    constexpr std::uint32_t kThirdArg = offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t);
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    for (const SyscallRule& rule : rules) {
        const std::uint32_t action =
            rule.error == 0
                ? SECCOMP_RET_KILL_PROCESS
                : SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(rule.error) & SECCOMP_RET_DATA);
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNumber));
        if (rule.flagsArg == 0) {
            program.push_back(
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(rule.number), 0, 1));
        } else {
            program.push_back(
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(rule.number), 0, 3));
            program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kThirdArg));
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, rule.flagsArg, 0, 1));
        }
        program.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        throw std::runtime_error("cannot filter system calls");
}

void LimitFileSize(std::size_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
}

Editor::Editor() : form(*state, folder.text("trovik"), openList, saveMap) {}

void Editor::writeConfig(const std::string& fontName, const std::string& wall,
                         const std::string& sand, const std::string& first) const {
    folder.write("Trovik.ini", "Wall\r\n" + wall + "\r\nSand\r\n" + sand + "\r\nFirst\r\n" + first +
                                   "\r\nFont\r\n" + fontName + "\r\n");
}

std::string FontFile(int height, int width, int first, int count,
                     const std::function<bool(int, int, int)>& pixel) {
    std::string text = "' test font\n" + std::to_string(height) + "," + std::to_string(width) +
                       "," + std::to_string(first) + "," + std::to_string(first + count - 1) + "\n";
    for (int code = first; code < first + count; ++code) {
        for (int line = 1; line <= height; ++line) {
            for (int column = 1; column <= width; ++column)
                text += pixel(code, column, line) ? '#' : ' ';
            text += '\n';
        }
    }
    return text;
}

std::vector<std::string> Art(const Picture& picture, const Rect& area) {
    std::vector<std::string> rows;
    for (auto y = area.top; y < area.bottom; ++y) {
        std::string row;
        for (auto x = area.left; x < area.right; ++x) {
            const Colour c = picture.pixel(x, y);
            row += c == kWhite ? '#' : c == kBlack ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> CellSummary(const Picture& picture) {
    std::vector<std::string> rows;
    for (int row = 0; row < picture.height() / 32; ++row) {
        std::string line;
        for (int column = 0; column < picture.width() / 32; ++column) {
            bool white = true, black = true;
            for (int y = 32 * row; y < 32 * row + 32; ++y) {
                for (int x = 32 * column; x < 32 * column + 32; ++x) {
                    white = white && picture.pixel(x, y) == kWhite;
                    black = black && picture.pixel(x, y) == kBlack;
                }
            }
            line += white ? '#' : black ? '.' : '?';
        }
        rows.push_back(line);
    }
    return rows;
}

Text FailureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return u"(no failure)";
}

std::string Describe(const LevelMap& map) {
    std::string text;
    for (int row = 1; row <= LevelMap::kRows; ++row) {
        for (int column = 1; column <= LevelMap::kColumns; ++column)
            text += std::to_string(map.at(row, column)) + (column < LevelMap::kColumns ? " " : "\n");
    }
    return text;
}

} // namespace trovik::test
