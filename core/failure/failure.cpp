#include "core/failure/failure.h"

#include "files/paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace trovik {

Failure::Failure(Text message)
    : message_(std::move(message)), shown_(ShortenForBox(message_)), utf8_(ToUtf8(shown_)) {}

Failure ConversionFailure(std::u16string_view text) {
    // Built in one piece: the text may be a whole line of a file, megabytes long.
    constexpr std::u16string_view kTail = u"'' n'est pas une valeur entière valide";
    Text message;
    message.reserve(2 + text.size() + kTail.size());
    message.append(u"''").append(text).append(kTail);
    return Failure(std::move(message));
}

Failure InvalidNameFailure(const Text& path) {
    return Failure(u"Nom de fichier incorrect - " + path);
}

Failure FileFailure(int error, const Text& path) {
    switch (error) {
    case ENOENT:
        return Failure(u"Impossible de trouver le fichier spécifié");
    case ENOTDIR:
    case ENAMETOOLONG:
        return InvalidNameFailure(path);
    case EMFILE:
    case ENFILE:
        return Failure(u"Trop de fichiers ouverts");
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return Failure(u"Accès au fichier refusé");
    default:
        return Failure(u"Erreur E/S " + IntToStr(error));
    }
}

Failure FileFailureAt(int error, const std::string& nativePath, const Text& path) {
    struct stat info {};
    const std::string folder = files::FolderOf(nativePath);
    if (error == ENOENT && !(::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
        return InvalidNameFailure(path);
    return FileFailure(error, path);
}

Text MessageBoxText(const Text& message) {
    if (!message.empty() && message.back() > u'.') return message + u".";
    return message;
}

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// `text` without its characters from `headEnd` to `tailStart`, an ellipsis in
// their place; a character of two code units is kept or dropped whole.
Text CutBetween(const Text& text, std::size_t headEnd, std::size_t tailStart) {
    if (headEnd > 0 && IsHighSurrogate(text[headEnd - 1])) --headEnd;
    if (tailStart < text.size() && IsLowSurrogate(text[tailStart])) ++tailStart;
    return text.substr(0, headEnd) + u"\u2026" + text.substr(tailStart);
}

} // namespace

Text ShortenForBox(const Text& message) {
    // Laying out a text costs the box time for every character, and a long
    // run without blanks cannot be wrapped to the screen's width.
    constexpr std::size_t kLongestQuote = 64;
    constexpr std::size_t kLongestMessage = 400;
    constexpr std::size_t kKept = 30;
    const std::size_t open = message.find(u"''");
    const std::size_t close = message.rfind(u"''");
    const std::size_t quote = open != Text::npos && close >= open + 2 ? close - open - 2 : 0;
    if (quote <= kLongestQuote && message.size() <= kLongestMessage) return message;
    if (quote > kLongestQuote && message.size() - quote + 2 * kKept + 1 <= kLongestMessage)
        return CutBetween(message, open + 2 + kKept, close - kKept);
    return CutBetween(message, (kLongestMessage - 1) / 2, message.size() - kLongestMessage / 2);
}

Text MessageBoxCaption(const Text& programFile) {
    const std::u16string_view file = files::SplitPath(std::u16string_view(programFile)).second;
    const Text name(file.substr(0, file.find(u'.')));
    const std::size_t first = FirstCharacterLength(name);
    return name.substr(0, first) + LowerCase(name.substr(first));
}

} // namespace trovik
