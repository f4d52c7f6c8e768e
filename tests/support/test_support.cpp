/*
 * Helpers behind the editor's toolkit-free tests. ScriptedDialog stands in for a file dialog: it
 * records every showing and answers from a queue. FailureInChild wraps InChild so that a child's
 * editor failure comes back as its message text. Editor builds a form over a scratch program
 * folder. The remaining helpers turn fonts, pictures and level maps into text, so tests can
 * compare them and print them readably.
 */
#include "tests/support/test_support.h"

#include "core/failure/failure.h"

#include <algorithm>
#include <stdexcept>

namespace trovik::test {

// Title and folder are recorded before the script is read, so a test can still inspect a showing
// after the script has run dry and thrown; a nullopt answer returns false and leaves FileName
// unchanged.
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

// An editor Failure is rethrown as runtime_error carrying its UTF-8 message, so InChild reports
// that text; other std::exceptions get an "unexpected: " prefix so they cannot pass for an editor
// failure, and non-std exceptions go through untouched.
std::string FailureInChild(const std::function<void()>& limit, const std::function<void()>& body) {
    return InChild(limit, [&] {
        try {
            body();
        } catch (const Failure& failure) {
            throw std::runtime_error(ToUtf8(failure.message()));
        } catch (const std::exception& error) {
            throw std::runtime_error(std::string("unexpected: ") + error.what());
        }
    });
}

// form is declared last in Editor, so folder, state and both dialogs exist before the form is
// built from them.
Editor::Editor() : form(*state, TextPath(folder, "trovik"), openList, saveMap) {}

void Editor::writeConfig(const std::string& fontName, const std::string& wall,
                         const std::string& sand, const std::string& first) const {
    // Each key and its value sit on their own CRLF-ended lines; the defaults give
    // "Wall\r\n65\r\nSand\r\n66\r\nFirst\r\n41\r\nFont\r\nfont.txt\r\n".
    folder.write("Trovik.ini", "Wall\r\n" + wall + "\r\nSand\r\n" + sand + "\r\nFirst\r\n" + first +
                                   "\r\nFont\r\n" + fontName + "\r\n");
}

std::string FontFile(int height, int width, int first, int count,
                     const std::function<bool(int, int, int)>& pixel) {
    // The header gives the last code, not the count: height 2, width 3, first 65, count 2 gives
    // "2,3,65,66".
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

// The area is half-open: the right column and the bottom row are left out.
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
    // Integer division drops a partial cell: a picture 70 wide gives two columns, and pixels 64 to
    // 69 are never examined.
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

// Only Failure is caught, so any other exception still reaches the test.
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
    // Rows and columns are 1-based; numbers are separated by spaces, and each row ends in a
    // newline instead of a trailing space.
    for (int row = 1; row <= LevelMap::kRows; ++row) {
        for (int column = 1; column <= LevelMap::kColumns; ++column)
            text +=
                std::to_string(map.at(row, column)) + (column < LevelMap::kColumns ? " " : "\n");
    }
    return text;
}

} // namespace trovik::test
