#include "ui/desktop_identity.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>

namespace trovik::ui {

void SetDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral(TROVIK_APP_ID));
    // The icon's sizes are resources of the binary: the editor reads no file
    // but its configuration, its font and levels. Each is the pixels of a
    // square, red, green, blue and alpha bytes, stored uncompressed, so that
    // the image is only wrapped and no image plugin is asked: decoding the PNG
    // files they are made from took 1.0 ms of start-up instead of 0.3, and
    // touched 20 more pages.
    QIcon icon;
    for (QDirIterator sizes(QStringLiteral(":/icons")); sizes.hasNext();) {
        const QByteArray pixels = QResource(sizes.next()).uncompressedData();
        int side = 0; // of the square the pixels make
        while (qsizetype{side + 1} * (side + 1) * 4 <= pixels.size())
            ++side;
        if (qsizetype{side} * side * 4 != pixels.size()) continue;
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), side, side, side * 4,
                           QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    QGuiApplication::setWindowIcon(icon);
}

} // namespace trovik::ui
