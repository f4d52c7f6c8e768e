#include "ui/desktop_identity.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

namespace trovik::ui {

void SetDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral(TROVIK_APP_ID));
    // The icon's sizes are resources of the binary: the editor reads no file
    // but its configuration, its font and levels. They are read as PNG, the
    // format named and not guessed: guessing asks every image plugin, which
    // loads them all (and the JPEG library), a third of a megabyte and a few
    // milliseconds before the window shows.
    QIcon icon;
    for (QDirIterator sizes(QStringLiteral(":/icons")); sizes.hasNext();) {
        QImageReader reader(sizes.next(), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    QGuiApplication::setWindowIcon(icon);
}

} // namespace trovik::ui
