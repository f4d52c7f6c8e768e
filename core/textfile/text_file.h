#pragma once

// The editor's one kind of text file: assign a path, open it for reading or
// writing, read or write whole lines, close.
//
// Reading: bytes are UTF-8, decoded line by line (an invalid byte becomes one
// U+FFFD). A UTF-8 byte-order mark at the very start of the file is skipped.
// A line ends at LF, CR LF or a byte 26; any other CR is dropped. Reads past
// the end give empty lines.
//
// Writing: lines are UTF-8 and end with CR LF. They reach the file through
// SaveFile (files/save_file.h) when close() commits them, so a failed write
// never damages the file that was there. A file left open by a failure is
// closed by the destructor, and an unfinished save changes nothing.
//
// Every failure is the editor's file failure (core/failure/failure.h) for
// the path.

#include "core/text/text.h"
#include "files/read_file.h"
#include "files/save_file.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace trovik {

// A file's path: the bytes the system takes, and the text messages show. The
// editor's paths are text; a program given paths by the system keeps their
// bytes as they are, whatever they are.
struct FilePath {
    std::string native;
    Text shown;
};
FilePath PathFromText(const Text& path);
FilePath PathFromNative(std::string native);

class TextFile {
public:
    // A file is read this many bytes at a time. Small: the font is read at
    // start-up into fresh memory, and on the virtual machines measured each
    // page touched costs about as much as seven read calls. Reading the
    // largest font whole, in one call, took 5 ms against 0.4 ms in 16 KiB
    // reads there.
    static constexpr std::size_t kReadSize = 16 * 1024;
    // The editor's files are small: a full sprite font is under a megabyte, under
    // four with every pixel a four-byte character. A larger one, or an endless
    // one such as some files under /proc, is refused rather than read into
    // memory, and a failure over a text that long still comes within a second.
    // Whoever reads the bytes for openBytes reads as much at most.
    static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();

    // Fails with the invalid-name message for a path over 259 characters or
    // one holding a character the system cannot take (a NUL).
    void assign(const FilePath& path);
    void assign(const Text& path) { assign(PathFromText(path)); }

    void openForReading();
    // Reads `bytes` as if they were the file's, for bytes a program has read
    // already from where no path leads (its standard input). The lines come
    // as openForReading gives them; nothing is read from the system.
    void openBytes(std::string bytes);
    void openForWriting();

    Text readLine();
    // The same line as its bytes, before decoding: valid until the next read.
    std::string_view readLineBytes();
    // True once every byte has been read; further reads give empty lines.
    bool atEnd();
    // The bytes read and not handed out yet, for a reader that takes some
    // lines straight from them: empty only at the end of the file. skip()
    // hands out `count` of them, as reading lines would.
    std::string_view bytesAhead() {
        // Inline: a font's reader asks before each of its thousands of rows.
        if ((mode_ == Mode::Reading && inPos_ < in_.size()) || !atEnd())
            return {in_.data() + inPos_, in_.size() - inPos_};
        return {};
    }
    void skip(std::size_t count) { inPos_ += std::min(count, in_.size() - inPos_); }
    void writeLine(const Text& line);
    void close();

private:
    enum class Mode { Closed, Reading, Writing };

    bool fill();
    std::string_view readLineFromAnyBuffer();
    void discard() noexcept;
    [[noreturn]] void fail(int error) const;

    Text path_;
    std::string nativePath_;
    Mode mode_ = Mode::Closed;

    // Reading
    files::FileReader reader_;
    std::string in_;
    std::size_t inPos_ = 0;
    bool atStart_ = true;
    bool atEnd_ = false;
    std::string line_; // a line that spans two reads, or that held a CR

    // Writing
    files::SaveFile save_;
};

} // namespace trovik
