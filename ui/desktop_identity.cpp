#include "ui/desktop_identity.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>

namespace trovik::ui {

void SetDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral(TROVIK_APP_ID));
    // The icon's sizes are resources of the binary: the editor reads no file
    // but its configuration, its font and levels.
    QIcon icon;
    for (QDirIterator sizes(QStringLiteral(":/icons")); sizes.hasNext();)
        icon.addFile(sizes.next());
    QGuiApplication::setWindowIcon(icon);
}

} // namespace trovik::ui
