// Pointer events reach an image's handlers in the order the editor relies on,
// through the toolkit's real routing (events enter at the window).

#include "tests/ui/ui_test_support.h"
#include "ui/picture_view.h"

#include <QtTest>

#include <functional>

using namespace trovik;

namespace {

// Gives the one-letter label the log uses; the "?" after the switch covers values outside the
// enumeration.
const char* Name(MouseButton button) {
    switch (button) {
    case MouseButton::Left:
        return "L";
    case MouseButton::Right:
        return "R";
    case MouseButton::Middle:
        return "M";
    }
    return "?";
}

// Where the image stands in its window.
constexpr QPoint kImageAt(60, 50);

// The button is the toolkit's own type. Coordinates may be negative or beyond the 480 x 384 image,
// so a step can land outside the image yet still inside the 640 x 520 host.
struct Step {
    enum Kind { Press, Release, Move, DoubleClick } kind;
    Qt::MouseButton button;
    int x, y; // relative to the image
};

} // namespace

class EventOrderTest : public QObject {
    Q_OBJECT

private slots:
    void deliversEventsInTheEditorsOrder_data();
    void deliversEventsInTheEditorsOrder();
};

// Each row pairs a sequence of steps with the log lines the handlers should write, in exactly that
// order.
void EventOrderTest::deliversEventsInTheEditorsOrder_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("expected");
    const auto L = Qt::LeftButton;
    const auto R = Qt::RightButton;
    const auto M = Qt::MiddleButton;

    // The expected "click" comes before "up", so onClick is expected to run before onRelease.
    QTest::newRow("left click: click before release")
        << QList<Step>{{Step::Press, L, 10, 10}, {Step::Release, L, 10, 10}}
        << QStringList{"down L 10,10", "click", "up L 10,10"};
    QTest::newRow("drag released inside")
        << QList<Step>{{Step::Press, L, 10, 10},
                       {Step::Move, L, 40, 10},
                       {Step::Move, L, 80, 45},
                       {Step::Release, L, 80, 45}}
        << QStringList{"down L 10,10", "move 40,10", "move 80,45", "click", "up L 80,45"};
    // (490,390) lies past the image, yet the moves and the release still arrive because the left
    // press holds the pointer; with the release outside, there is no click.
    QTest::newRow("drag leaves the image: moves go on, negative and past the edge; no click")
        << QList<Step>{{Step::Press, L, 10, 10},
                       {Step::Move, L, -20, -33},
                       {Step::Move, L, 490, 390},
                       {Step::Release, L, 490, 390}}
        << QStringList{"down L 10,10", "move -20,-33", "move 490,390", "up L 490,390"};
    QTest::newRow("right press during a left drag; the left release still clicks")
        << QList<Step>{{Step::Press, L, 10, 10},   {Step::Move, L, 40, 10},
                       {Step::Press, R, 40, 10},   {Step::Move, L, 70, 10},
                       {Step::Release, R, 70, 10}, {Step::Move, L, 100, 10},
                       {Step::Release, L, 100, 10}}
        << QStringList{"down L 10,10", "move 40,10",  "down R 40,10", "move 70,10",
                       "up R 70,10",   "move 100,10", "click",        "up L 100,10"};
    // The move to -30 is missing from the expected log: without capture, only the move back over
    // the image is delivered.
    QTest::newRow("right press does not capture and gives no click")
        << QList<Step>{{Step::Press, R, 10, 10},
                       {Step::Move, R, -30, 10},
                       {Step::Move, R, 20, 10},
                       {Step::Release, R, 20, 10}}
        << QStringList{"down R 10,10", "move 20,10", "up R 20,10"};
    QTest::newRow("right release away from the image is not the image's")
        << QList<Step>{{Step::Press, R, 10, 10},
                       {Step::Move, R, -30, 10},
                       {Step::Release, R, -30, 10}}
        << QStringList{"down R 10,10"};
    // The left press lands outside the image and is not logged, but the later move and left
    // release over the image are.
    QTest::newRow("while right is held, a left press away from the image is not the image's")
        << QList<Step>{{Step::Press, R, 10, 10},
                       {Step::Press, L, -30, 10},
                       {Step::Move, L, 20, 10},
                       {Step::Release, L, 20, 10},
                       {Step::Release, R, 20, 10}}
        << QStringList{"down R 10,10", "move 20,10", "up L 20,10", "up R 20,10"};
    QTest::newRow("middle press and release")
        << QList<Step>{{Step::Press, M, 5, 6}, {Step::Release, M, 5, 6}}
        << QStringList{"down M 5,6", "up M 5,6"};
    // mouseDClick sends two press/release pairs; only the first pair is expected to produce a
    // click.
    QTest::newRow("double click: the second release gives no click")
        << QList<Step>{{Step::DoubleClick, L, 12, 13}}
        << QStringList{"down L 12,13", "click", "up L 12,13", "down L 12,13", "up L 12,13"};
    // Probes the edges: (479,383) is the last pixel inside, while -1 and 480 each sit one pixel
    // outside.
    QTest::newRow("moves with no button held arrive over the image only")
        << QList<Step>{{Step::Move, Qt::NoButton, -5, 5},
                       {Step::Move, Qt::NoButton, 0, 0},
                       {Step::Move, Qt::NoButton, -1, 100},
                       {Step::Move, Qt::NoButton, 479, 383},
                       {Step::Move, Qt::NoButton, 480, 100}}
        << QStringList{"move 0,0", "move 479,383"};
}

void EventOrderTest::deliversEventsInTheEditorsOrder() {
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, expected);

    QWidget host;
    host.resize(640, 520);
    Picture picture(480, 384);
    // The view takes host as its parent, so it is deleted along with host.
    auto* view = new ui::PictureView(picture, &host);
    view->move(kImageAt);
    QStringList log;
    view->onPress = [&](MouseButton b, ShiftState, int x, int y) {
        log << QStringLiteral("down %1 %2,%3").arg(Name(b)).arg(x).arg(y);
    };
    view->onRelease = [&](MouseButton b, ShiftState, int x, int y) {
        log << QStringLiteral("up %1 %2,%3").arg(Name(b)).arg(x).arg(y);
    };
    view->onMove = [&](ShiftState, int x, int y) {
        log << QStringLiteral("move %1,%2").arg(x).arg(y);
    };
    view->onClick = [&] { log << QStringLiteral("click"); };
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QWindow* window = host.windowHandle();
    // The pointer comes to the first step's place before the steps begin, as
    // a user's would; that arrival is not part of the case.
    QTest::mouseMove(window, kImageAt + QPoint(steps.first().x, steps.first().y));
    // Clearing here discards whatever the initial move logged, so only the steps themselves are
    // compared.
    log.clear();

    // Events are sent to the QWindow, not the view, so the toolkit decides which widget receives
    // each one.
    for (const Step& step : steps) {
        const QPoint at = kImageAt + QPoint(step.x, step.y);
        switch (step.kind) {
        case Step::Press:
            QTest::mousePress(window, step.button, {}, at);
            break;
        case Step::Release:
            QTest::mouseRelease(window, step.button, {}, at);
            break;
        case Step::Move:
            QTest::mouseMove(window, at);
            break;
        case Step::DoubleClick:
            QTest::mouseDClick(window, step.button, {}, at);
            break;
        }
    }
    // On a mismatch, the whole delivered log is printed, not just the first differing entry.
    if (log != expected) qWarning() << "delivered:" << log;
    QCOMPARE(log, expected);
}

TROVIK_WINDOW_TEST_MAIN(EventOrderTest)
#include "event_order_test.moc"
