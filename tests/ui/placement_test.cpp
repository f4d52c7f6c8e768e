// Where the window opens: at its designed corner, 180, 131, wherever it fits
// the screen's available area, otherwise moved the least distance that makes
// it fit, never above or left of that area.
//
// CTest runs this once per screen of tests/ui/screens/ (the offscreen
// platform's screen configuration); the window test checks the screen it
// finds against its table.

#include "tests/ui/ui_test_support.h"
#include "ui/window_placement.h"

#include <QScreen>
#include <QtTest>

using namespace trovik;

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void fitsTheAreaByTheLeastMove();
    void windowOpensWhereItFits();
};

void PlacementTest::fitsTheAreaByTheLeastMove() {
    const QSize frame(518, 709);
    const QPoint designed(180, 131);
    const struct {
        const char* name;
        QRect area;
        QPoint corner;
    } cases[] = {
        {"fits", {0, 0, 1280, 1024}, {180, 131}},
        {"fits exactly", {0, 0, 180 + 518, 131 + 709}, {180, 131}},
        {"one pixel short at the bottom", {0, 0, 1280, 131 + 708}, {180, 130}},
        {"1366 x 768: moved up only", {0, 0, 1366, 768}, {180, 59}},
        {"1366 x 768 below a top panel", {0, 27, 1366, 741}, {180, 59}},
        {"narrow: moved left only", {0, 0, 600, 1024}, {82, 131}},
        {"640 x 480: moved left and up", {0, 0, 640, 480}, {122, 0}},
        {"smaller than the window: the area's top left corner", {0, 0, 500, 400}, {0, 0}},
        {"area right of and below the corner", {300, 200, 1366, 768}, {300, 200}},
        {"left panel wider than 180", {200, 0, 1080, 1024}, {200, 131}},
        {"left panel and too short", {200, 40, 1080, 500}, {200, 40}},
        {"second screen to the right", {1280, 0, 1920, 1080}, {1280, 131}},
        {"no area", {}, {180, 131}},
    };
    for (const auto& c : cases)
        QVERIFY2(ui::FitToArea(designed, frame, c.area) == c.corner,
                 qPrintable(QStringLiteral("%1: %2,%3")
                                .arg(QLatin1String(c.name))
                                .arg(ui::FitToArea(designed, frame, c.area).x())
                                .arg(ui::FitToArea(designed, frame, c.area).y())));
}

void PlacementTest::windowOpensWhereItFits() {
    // The offscreen platform frames a window with 2 pixels on every side.
    const struct {
        QRect screen;
        QPoint corner; // the outer corner
    } screens[] = {
        {{0, 0, 1280, 1024}, {180, 131}},
        {{0, 0, 1366, 768}, {180, 768 - 709}},
        {{0, 0, 640, 480}, {640 - 518, 0}},
        {{300, 200, 1366, 768}, {300, 200}},
    };
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const auto* expected = std::find_if(std::begin(screens), std::end(screens),
                                        [&](const auto& s) { return s.screen == available; });
    if (expected == std::end(screens))
        QSKIP("run with a screen of tests/ui/screens/ (QT_QPA_PLATFORM=offscreen:configfile=...)");

    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    QCOMPARE(w->frameGeometry().size(), QSize(518, 709));
    QCOMPARE(w->pos(), expected->corner);
    QCOMPARE(w->frameGeometry().topLeft(), expected->corner);
    QCOMPARE(w->size(), QSize(514, 705));
}

TROVIK_WINDOW_TEST_MAIN(PlacementTest)
#include "placement_test.moc"
