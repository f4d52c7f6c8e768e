// At any scale factor (run with QT_SCALE_FACTOR set) the pictures are shown
// with hard pixel edges: a screenshot of the map holds only pure black and
// pure white, and the pointer still reaches the handlers in picture pixels.

#include "tests/ui/ui_test_support.h"
#include "ui/picture_view.h"

#include <QLineEdit>
#include <QtTest>

using namespace trovik;

class ScaleTest : public QObject {
    Q_OBJECT

private slots:
    void mapStaysSharp();
    void pointerPositionsStayInPicturePixels();
};

void ScaleTest::mapStaysSharp() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    const qreal factor = w->devicePixelRatioF();
    const QImage shown = w->Img_Out->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), (QSizeF(480, 384) * factor).toSize());
    int white = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            if (pixel != qRgb(0, 0, 0) && pixel != qRgb(255, 255, 255))
                QFAIL(qPrintable(
                    QStringLiteral("grey pixel at %1,%2 (factor %3)").arg(x).arg(y).arg(factor)));
            white += pixel == qRgb(255, 255, 255);
        }
    }
    QVERIFY(white > 0 && white < shown.width() * shown.height()); // the base level is drawn
}

void ScaleTest::pointerPositionsStayInPicturePixels() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    const QPoint map = w->Img_Out->mapTo(w.window.get(), QPoint(0, 0));
    QTest::mouseMove(w->windowHandle(), map + QPoint(479, 383));
    QCOMPARE(w->Edit_OutX->text(), QStringLiteral("14"));
    QCOMPARE(w->Edit_OutY->text(), QStringLiteral("11"));
    QTest::mouseMove(w->windowHandle(), map + QPoint(32, 31));
    QCOMPARE(w->Edit_OutX->text(), QStringLiteral("1"));
    QCOMPARE(w->Edit_OutY->text(), QStringLiteral("0"));
}

TROVIK_WINDOW_TEST_MAIN(ScaleTest)
#include "scale_test.moc"
