/*
 * Gives the file dialog icons and type names from the QFileInfo alone. A root path, or an empty
 * one, is a drive, a folder is a folder, and anything else is a file. The three icons are taken
 * from the base provider once, in the constructor.
 */
#include "ui/file_kind_icons.h"

#include <QDir>
#include <QFileInfo>

namespace trovik::ui {

namespace {

bool IsRoot(const QFileInfo& info) {
    const QString path = info.absoluteFilePath();
    return path.isEmpty() || QDir(path).isRoot();
}

} // namespace

FileKindIconProvider::FileKindIconProvider()
    : drive_(QFileIconProvider::icon(Drive)), folder_(QFileIconProvider::icon(Folder)),
      file_(QFileIconProvider::icon(File)) {}

QIcon FileKindIconProvider::icon(const QFileInfo& info) const {
    if (IsRoot(info)) return drive_;
    if (info.isDir()) return folder_;
    return file_;
}

QString FileKindIconProvider::type(const QFileInfo& info) const {
    if (IsRoot(info)) return QStringLiteral("Drive");
    if (info.isDir()) return QStringLiteral("Folder");
    if (info.isFile()) {
        const QString suffix = info.suffix();
        // "notes.txt" gives "TXT File"; a name with no suffix gives "File".
        return suffix.isEmpty() ? QStringLiteral("File")
                                : suffix.toUpper() + QStringLiteral(" File");
    }
    // Reached only by a link whose target is neither a file nor a folder.
    if (info.isSymLink()) return QStringLiteral("Alias");
    return QStringLiteral("Special File");
}

} // namespace trovik::ui
