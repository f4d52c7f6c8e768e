// trovik-level: level files outside the editor's window. The work is in
// command_line.cpp and the files it calls.

#include "leveltool/command_line.h"
#include "leveltool/terminal_text.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Messages go to stderr, gathered so that a check of many files writes in
// large blocks. They quote file names and level fields, which may hold
// anything: here, on their way to the terminal, control characters are
// escaped, once for every message.
class StandardError : public trovik::leveltool::Messages {
public:
    ~StandardError() override { flush(); }
    void line(const std::string& text) override {
        buffer_ += trovik::leveltool::EscapedForTerminal(text);
        buffer_ += '\n';
        if (buffer_.size() >= 65536) flush();
    }
    void flush() {
        std::fwrite(buffer_.data(), 1, buffer_.size(), stderr);
        buffer_.clear();
    }

private:
    std::string buffer_;
};

} // namespace

int main(int argc, char** argv) {
    // A write past a file-size limit must fail like any write error, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string out;
    int status = 0;
    {
        StandardError messages;
        status = trovik::leveltool::Run({argv + 1, argv + argc}, out, messages,
                                        trovik::leveltool::ThisProcess());
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "trovik-level: cannot write the standard output: %s\n",
                 std::strerror(errno));
    return 1;
}
