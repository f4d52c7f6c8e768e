// What the desktop knows the editor by: its icon, built into the binary.

#include "ui/desktop_identity.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtTest>

namespace {

// Whether a library of the given name is mapped into this process.
bool Mapped(const QByteArray& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

} // namespace

class DesktopIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void iconHasTheBuiltInSizesReadWithoutImagePlugins();
};

// The window icon holds the three sizes with the pixels of the PNG files they
// are built from, and reading them loaded none of the toolkit's image plugins.
void DesktopIdentityTest::iconHasTheBuiltInSizesReadWithoutImagePlugins() {
    QVERIFY(!Mapped("imageformats"));
    trovik::ui::SetDesktopIdentity();
    QVERIFY(!Mapped("imageformats"));
    const QIcon icon = QGuiApplication::windowIcon();
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{{32, 32}, {48, 48}, {64, 64}}));
    for (const int size : {32, 48, 64}) {
        const QImage expected =
            QImage(QStringLiteral(TROVIK_DATA_DIR "/icons/trovik-%1.png").arg(size))
                .convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!expected.isNull());
        QCOMPARE(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32),
                 expected);
    }
}

QTEST_MAIN(DesktopIdentityTest)
#include "desktop_identity_test.moc"
