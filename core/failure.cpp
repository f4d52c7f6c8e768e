/*
 * Builds the editor's failures. Each one carries its French message and a UTF-8 copy for what().
 * System error numbers map to a few fixed messages, and a file missing because its folder is
 * absent is reported as a bad name. Two helpers shape the error box's text and its caption.
 */
#include "core/failure.h"

#include "core/file_paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace trovik {

// utf8_ reads message_, not the moved-from parameter, so message_ must be declared, and so
// initialised, before utf8_.
Failure::Failure(Text message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

Failure ConversionFailure(const Text& text) {
    return Failure(u"''" + text + u"'' n'est pas une valeur entière valide");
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
    const std::string folder = FolderOf(nativePath);
    if (error == ENOENT && !(::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
        return InvalidNameFailure(path);
    return FileFailure(error, path);
}

Text MessageBoxText(const Text& message) {
    // "Trop de fichiers ouverts" ends in 's' and gains a full stop; one ending in '.' or '!' keeps
    // its end.
    if (!message.empty() && message.back() > u'.') return message + u".";
    return message;
}

Text MessageBoxCaption(const Text& programFile) {
    const auto slash = programFile.find_last_of(u'/');
    Text name = slash == Text::npos ? programFile : programFile.substr(slash + 1);
    // From "/opt/TROVIK.bin" the name is "TROVIK" and the caption "Trovik".
    name = name.substr(0, name.find(u'.'));
    const std::size_t first = FirstCharacterLength(name);
    return name.substr(0, first) + LowerCase(name.substr(first));
}

} // namespace trovik
