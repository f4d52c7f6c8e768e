// The main window: its layout, focus, start-up report, failure guard,
// repainting and file dialogs, on the toolkit's own widgets.

#include "tests/support/test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/picture_view.h"

#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace trovik;

namespace {

// Records the areas an image repaints.
class PaintRecorder : public QObject {
public:
    // Only paints that come after construction are recorded, so tests make the recorder once the
    // window has settled.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The union of every paint region. A comparison with an expected region checks the area
        // covered, not how many paints there were.
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets the widget paint as usual.
        return false;
    }
};

// pixel() includes alpha and qRgb gives alpha 255, so only opaque pixels can match. An empty image
// counts as all one colour.
bool AllPixels(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour) return false;
    return true;
}

// Picks a sprite with the pointer, as a user does: onto the sheet cell, then a click.
void PickSheetCell(test::Window& w, int column, int row) {
    // The 10-pixel offsets keep the point well inside the 32-pixel cell: column 4, row 0 is 138,10
    // on the sheet. It is mapped to window coordinates because QTest events sent to a QWindow take
    // window positions.
    const QPoint at = w->Img_Input->mapTo(w.window.get(), QPoint(column * 32 + 10, row * 32 + 10));
    // The pointer moves onto the cell before the press, as a real mouse would, so the handlers see
    // it there first.
    QTest::mouseMove(w->windowHandle(), at);
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
}

// The contrast ratio of the Web Content Accessibility Guidelines.
double Contrast(QRgb a, QRgb b) {
    const auto luminance = [](QRgb c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            // Converts an sRGB channel to linear light. At or below 0.04045 the curve is the
            // linear segment, above it the 2.4 power. A channel of 255 gives 1 and 0 gives 0.
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        // Relative luminance, with green weighted most: white is 1 and black 0.
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter luminance over the darker, each with 0.05 added. The ratio runs from 1 for equal
    // colours to 21 for black on white (1.05 / 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A key as the platform delivers it: to the window, at a given time (X11
// repeats a held key as a release and a press of one time).
void SendKey(QWindow* window, QEvent::Type type, int key, ulong time, bool autoRepeat = false,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The event carries the character a real key would: a space for Space, a carriage return for
    // Return and Enter.
    QKeyEvent event(type, key, modifiers,
                    key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"), autoRepeat);
    // The timestamp lets the window tell a repeat (a release and a press of one time) from a fresh
    // press.
    event.setTimestamp(time);
    // Sent to the QWindow, so the window delivers it to the focus widget as a platform event.
    // sendEvent is synchronous: a dialog opened by the key runs its whole loop before this call
    // returns.
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void windowSettings();
    void controlsStandWhereDesigned();
    void onlyTheButtonsTakeTheFocus();
    void startUpWithTheSampleData();
    void missingConfigurationIsReportedBeforeTheWindow();
    void failingHandlerShowsTheBoxAndTheWindowStaysUsable();
    void firstShowPaintsEachControlOnce();
    void paintingRepaintsOnlyTheCell();
    void draggingRepaintsOnlyTheCellsPassed();
    void realDialogsOpenWithTitleAndFolder();
    void typedNameLeavesNoCompletionListBehind();
    void enterPressesTheFocusedButtonAsItGoesDown();
    void aHeldEnterPressesOnce();
    void aHeldEnterDoesNotConfirmTheDialogItOpened();
    void readOutsAreGreyedButLegible();
    void screenReadersNameEveryControl();
    void aHugeFieldIsShownCutInTheBox();
    void dialogsOpenNoFileToShowIt();
};

void WindowTest::windowSettings() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QCOMPARE(w->windowTitle(), QStringLiteral("Korvane Diamonds"));
    // Equal minimum and maximum fix the client size at 514 by 705, which is 518 by 709 with the
    // offscreen platform's 2-pixel frame.
    QCOMPARE(w->minimumSize(), QSize(514, 705));
    QCOMPARE(w->maximumSize(), QSize(514, 705));
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // The window is checked here before it is shown. Once shown, placement can move it to fit the
    // screen.
    QCOMPARE(w->pos(), QPoint(180, 131));
    QCOMPARE(w->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(w->font().pixelSize(), 11);
    QCOMPARE(w->palette().color(QPalette::Window), w->palette().color(QPalette::Button));
}

void WindowTest::controlsStandWhereDesigned() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    ui::MainWindow& m = *w.window;
    struct Control {
        QWidget* widget;
        QWidget* parent;
        QRect geometry;
        bool visible;
        bool enabled;
        QString text; // for fields, labels and buttons
    };
    // Geometries are relative to the parent given. The three label and sprite-number pairs are
    // hidden but enabled, while the read-outs are visible but disabled.
    const Control controls[] = {
        {m.Panel1, &m, {8, 8, 497, 401}, true, true, {}},
        {m.Img_Out, m.Panel1, {8, 8, 480, 384}, true, true, {}},
        {m.Panel2, &m, {8, 415, 499, 283}, true, true, {}},
        {m.Img_Input, m.Panel2, {168, 8, 320, 224}, true, true, {}},
        {m.Img_Mini, m.Panel2, {456, 238, 33, 33}, true, true, {}},
        {m.Label3, m.Panel2, {8, 189, 97, 21}, false, true, "First Sprite Number"},
        {m.Label2, m.Panel2, {8, 162, 97, 21}, false, true, "Sand Sprite Number"},
        {m.Label1, m.Panel2, {8, 135, 97, 21}, false, true, "Wall Sprite Number"},
        {m.Edit_InX, m.Panel2, {168, 238, 57, 21}, true, false, "0"},
        {m.Edit_InY, m.Panel2, {231, 238, 57, 21}, true, false, "0"},
        {m.Edit_ActSpr, m.Panel2, {393, 246, 57, 21}, true, false, "41"},
        {m.Butt_Save_Map, m.Panel2, {8, 39, 120, 21}, true, true, "Save Map"},
        {m.Edit_OutY, m.Panel2, {71, 12, 57, 21}, true, false, "0"},
        {m.Edit_OutX, m.Panel2, {8, 12, 57, 21}, true, false, "0"},
        {m.Butt_Load_Map, m.Panel2, {8, 65, 120, 21}, true, true, "Load Map"},
        {m.Button1, m.Panel2, {8, 92, 120, 21}, true, true, "Base Level"},
        {m.Edit_First_Sprite_Number, m.Panel2, {111, 189, 51, 21}, false, true, "41"},
        {m.Edit_Sand_Spr_Num, m.Panel2, {111, 162, 51, 21}, false, true, "66"},
        {m.Edit_Wall_Spr_Num, m.Panel2, {111, 135, 51, 21}, false, true, "65"},
    };
    for (const Control& c : controls) {
        QVERIFY(c.widget);
        // A failing control is named in the message by its class and designed position.
        const QString name = c.widget->metaObject()->className() + QStringLiteral(" at ") +
                             QString::number(c.geometry.x()) + "," +
                             QString::number(c.geometry.y());
        QVERIFY2(c.widget->parentWidget() == c.parent, qPrintable(name));
        QVERIFY2(c.widget->geometry() == c.geometry, qPrintable(name));
        // isVisibleTo(&m) asks whether the control would show along with the window, whatever the
        // window's own state.
        QVERIFY2(c.widget->isVisibleTo(&m) == c.visible, qPrintable(name));
        QVERIFY2(c.widget->isEnabled() == c.enabled, qPrintable(name));
        // Only line edits, labels and push buttons have their text compared. The images and panels
        // have an empty text in the table, which is never checked.
        if (auto* edit = qobject_cast<QLineEdit*>(c.widget)) {
            QVERIFY2(edit->text() == c.text, qPrintable(name + ": " + edit->text()));
            QVERIFY2(edit->alignment() == Qt::AlignCenter, qPrintable(name));
        } else if (auto* label = qobject_cast<QLabel*>(c.widget)) {
            QVERIFY2(label->text() == c.text, qPrintable(name));
        } else if (auto* button = qobject_cast<QPushButton*>(c.widget)) {
            QVERIFY2(button->text() == c.text, qPrintable(name));
        }
    }
    for (QFrame* panel : {m.Panel1, m.Panel2}) {
        QCOMPARE(panel->frameShape(), QFrame::Panel);
        QCOMPARE(panel->frameShadow(), QFrame::Raised);
        QCOMPARE(panel->lineWidth(), 1);
    }
}

void WindowTest::onlyTheButtonsTakeTheFocus() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    // After show, focus starts on Save Map.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Butt_Save_Map));
    // Four Tabs visit Load Map, Base Level, Save Map and Load Map. So the read-outs and images
    // never take focus, and the order wraps after the last button.
    const QWidget* expected[] = {w->Butt_Load_Map, w->Button1, w->Butt_Save_Map, w->Butt_Load_Map};
    for (const QWidget* next : expected) {
        // Each Tab goes to the current focus widget, since the previous Tab moved the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void WindowTest::startUpWithTheSampleData() {
    test::ProgramFolder folder(true);
    // The watcher is made before the window, so a box raised while the window is built is
    // recorded.
    test::BoxWatcher boxes;
    test::Window w(folder);
    QVERIFY(w.show());
    QVERIFY(boxes.boxes.isEmpty());
    QVERIFY(w.state->Init_Done);
    QCOMPARE(w->Edit_ActSpr->text(), QStringLiteral("41"));
    // The shown map is the editor's picture, pixel for pixel.
    const QImage shown = w->Img_Out->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(480, 384));
    const Picture& picture = w->form().Img_Out;
    // Samples every 5th column and every 7th row, 96 by 55 points, instead of all 184,320 pixels.
    for (int y = 0; y < 384; y += 7)
        for (int x = 0; x < 480; x += 5)
            QCOMPARE(shown.pixel(x, y), picture.pixel(x, y));
}

void WindowTest::missingConfigurationIsReportedBeforeTheWindow() {
    // An empty folder: with no Trovik.ini, start-up fails.
    test::ProgramFolder folder(false);
    test::BoxWatcher boxes;
    test::Window w(folder);
    // The box has already come and gone while the window was built, since show() has not run yet.
    QCOMPARE(boxes.boxes.size(), 1);
    const test::BoxWatcher::Box& box = boxes.boxes.first();
    QCOMPARE(box.caption, QStringLiteral("trovik"));
    QCOMPARE(box.text, QStringLiteral("Impossible de trouver le fichier spécifié."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QVERIFY(!box.windowShown);

    // The window opens all the same: a black map, and a sheet that shows
    // nothing of its own yet.
    QVERIFY(w.show());
    // Init_Done stays false, and the two clicks below must do nothing. Load Map would block on its
    // dialog, and the box count must stay at one.
    QVERIFY(!w.state->Init_Done);
    QVERIFY(AllPixels(w->Img_Out->grab().toImage(), qRgb(0, 0, 0)));
    const QImage sheet = w->Img_Input->grab().toImage();
    // Neither all black nor all white: the sheet is drawn, unlike the map.
    QVERIFY(!AllPixels(sheet, qRgb(0, 0, 0)) && !AllPixels(sheet, qRgb(255, 255, 255)));
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    QTest::mouseClick(w->Butt_Load_Map, Qt::LeftButton); // would block on a dialog if it ran
    QCOMPARE(boxes.boxes.size(), 1);
}

void WindowTest::failingHandlerShowsTheBoxAndTheWindowStaysUsable() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    // Made after show, so only boxes raised by the click are counted, not any from start-up.
    test::BoxWatcher boxes;
    TForm1& form = w->form();
    const LevelMap before = w.state->Level_Map;

    // A wall sprite number that is not an integer makes Base Level fail.
    form.Edit_Wall_Spr_Num.setText(u"x");
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    // QTRY_COMPARE waits for the watcher's 5 ms timer in case the box is recorded after the click
    // returns.
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().text,
             QStringLiteral("''x'' n'est pas une valeur entière valide."));
    QVERIFY(boxes.boxes.first().windowShown);
    // The map is unchanged: the failing handler leaves no partial level behind.
    QVERIFY(w.state->Level_Map == before);

    // The next event is handled as usual.
    form.Edit_Wall_Spr_Num.setText(u"1");
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    // With wall sprite 1, Base Level puts 1 at at(1, 1). The unchanged box count shows that this
    // run raised no new failure.
    QCOMPARE(w.state->Level_Map.at(1, 1), 1);
    QCOMPARE(boxes.boxes.size(), 1);
}

// Showing the window paints the pictures and the read-outs once: the fields,
// made as the window is first exposed, are in that paint and not painted again
// after it. (The panels are left out: the focus coming to "Save Map" when the
// window is activated repaints the panel under that button.)
void WindowTest::firstShowPaintsEachControlOnce() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    // A filter on the whole application counts paints for each object. This includes the fields
    // made while the window is first exposed, which a filter on each widget, installed beforehand,
    // could not reach.
    struct Counter : QObject {
        QMap<QObject*, int> paints;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints[watched];
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    QVERIFY(w.show());
    // The 100 ms wait catches any late repaint after activation.
    QTest::qWait(100);
    qApp->removeEventFilter(&counter);
    const QWidget* controls[] = {w->Img_Out,  w->Img_Input,   w->Img_Mini,  w->Edit_InX,
                                 w->Edit_InY, w->Edit_ActSpr, w->Edit_OutX, w->Edit_OutY};
    for (const QWidget* control : controls) {
        QVERIFY(control);
        // Exactly one paint each: none would mean the control was never drawn, and two would mean
        // a repaint after the first.
        QVERIFY2(counter.paints.value(const_cast<QWidget*>(control)) == 1,
                 qPrintable(control->metaObject()->className() + QStringLiteral(" at ") +
                            QString::number(control->x()) + "," + QString::number(control->y()) +
                            ": " +
                            QString::number(counter.paints.value(const_cast<QWidget*>(control)))));
    }
}

void WindowTest::paintingRepaintsOnlyTheCell() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    QWindow* window = w->windowHandle();
    const QPoint map = w->Img_Out->mapTo(w.window.get(), QPoint(0, 0));

    // Sheet column 4, row 0 sets Act_Spr to 5. The field shows 45, the first sprite number 41 plus
    // the column 4.
    PickSheetCell(w, 4, 0); // sprite 5
    QCOMPARE(w.state->Act_Spr, 5);
    QCOMPARE(w->Edit_ActSpr->text(), QStringLiteral("45"));
    QCOMPARE(w->Edit_InX->text(), QStringLiteral("4"));
    // Lets the repaint caused by the pick finish before the recorder starts, so only the map
    // click's paints are recorded.
    QTest::qWait(20);

    PaintRecorder recorder(w->Img_Out);
    // Map column 3, row 2: pixel 101,69 within the map.
    QTest::mouseMove(window, map + QPoint(3 * 32 + 5, 2 * 32 + 5));
    QTest::mouseClick(window, Qt::LeftButton, {}, map + QPoint(3 * 32 + 5, 2 * 32 + 5));
    QTRY_VERIFY(!recorder.painted.isEmpty());
    // After the first paint arrives, 20 ms more lets any further paint add to the region before it
    // is compared.
    QTest::qWait(20);
    // Exactly the 32 by 32 cell at 96,64 and nothing else.
    QCOMPARE(recorder.painted, QRegion(3 * 32, 2 * 32, 32, 32));
    // The level is indexed row first, each index one above the cell's: map column 3, row 2 is
    // at(3, 4).
    QCOMPARE(w.state->Level_Map.at(3, 4), 5);
    QCOMPARE(w->Edit_OutX->text(), QStringLiteral("3"));
    QCOMPARE(w->Edit_OutY->text(), QStringLiteral("2"));
    const QImage shown = w->Img_Out->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const Picture& preview = w->form().Img_Mini;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            QCOMPARE(shown.pixel(96 + x, 64 + y), preview.pixel(x, y));
}

// A drag paints each cell it is reported in; the map repaints those cells and
// nothing else, and a skipped cell is neither painted nor repainted.
void WindowTest::draggingRepaintsOnlyTheCellsPassed() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    QWindow* window = w->windowHandle();
    const QPoint map = w->Img_Out->mapTo(w.window.get(), QPoint(0, 0));
    // A point dx,dy into map cell x,y. The default 5,5 lies near the cell's top left corner.
    const auto cell = [&](int x, int y, int dx = 5, int dy = 5) {
        return map + QPoint(x * 32 + dx, y * 32 + dy);
    };

    PickSheetCell(w, 4, 0);
    QCOMPARE(w.state->Act_Spr, 5);
    QTest::mouseMove(window, cell(1, 1));
    QTest::qWait(20);

    PaintRecorder recorder(w->Img_Out);
    QTest::mousePress(window, Qt::LeftButton, {}, cell(1, 1));
    // Moves within cell 1,1, then to 2,1, 2,2, a second point in 2,2, and then 4,2. Column 3 of
    // row 2 is jumped over and gets no move event.
    const QPoint path[] = {cell(1, 1, 20, 20), cell(2, 1), cell(2, 2), cell(2, 2, 25, 9),
                           cell(4, 2)};
    for (const QPoint& at : path) {
        QTest::mouseMove(window, at);
        QTest::qWait(10); // each step shows before the next, so updates are not merged
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, cell(4, 2));
    // Lets the last repaint arrive before the region is compared.
    QTest::qWait(30);

    const QRegion cells = QRegion(32, 32, 32, 32) + QRegion(64, 32, 32, 32) +
                          QRegion(64, 64, 32, 32) + QRegion(128, 64, 32, 32);
    QCOMPARE(recorder.painted, cells);
    const QImage shown = w->Img_Out->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const Picture& preview = w->form().Img_Mini;
    for (const QRect& r : cells)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                QCOMPARE(shown.pixel(r.x() + x, r.y() + y), preview.pixel(x, y));
    // Cell 1,1 is at(2, 2) and cell 4,2 is at(3, 5), by the row-first, one-above indexing.
    QCOMPARE(w.state->Level_Map.at(2, 2), 5);
    QCOMPARE(w.state->Level_Map.at(3, 5), 5);
    QCOMPARE(w.state->Level_Map.at(3, 4), 66); // skipped: still sand
}

void WindowTest::realDialogsOpenWithTitleAndFolder() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    struct Seen {
        QString title;
        QString folder;
        bool modal = false;
    };
    const struct {
        QPushButton* button;
        QString title;
    } commands[] = {{w->Butt_Save_Map, QStringLiteral("Save this Level")},
                    {w->Butt_Load_Map, QStringLiteral("Open a images list file")}};
    for (const auto& command : commands) {
        Seen seen;
        // A timer polls for the dialog, because mouseClick does not return until the dialog's
        // modal loop ends.
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            // Read before reject, since the dialog is hidden afterwards.
            seen = {dialog->windowTitle(), dialog->directory().absolutePath(), dialog->isModal()};
            dialog->reject(); // Cancel ends the command
        });
        closer.start();
        QTest::mouseClick(command.button, Qt::LeftButton);
        closer.stop();
        QCOMPARE(seen.title, command.title);
        QCOMPARE(seen.folder, QDir(folder.path()).absolutePath());
        QVERIFY(seen.modal);
        // Cancel sets no map file name.
        QVERIFY(w.state->Map_File.empty());
    }
    // Only the two copied sample files are there, hidden files counted too.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(),
             2); // nothing written
}

// Typing the name of an existing file opens the dialog's completion list;
// Return then confirms the name. The list must go with the dialog, or it stays
// over the window and swallows the next click.
void WindowTest::typedNameLeavesNoCompletionListBehind() {
    test::ProgramFolder folder(true);
    // An existing file, so the typed name matches an entry the completer can offer.
    folder.write(QStringLiteral("cave.lvl"), QByteArray());
    test::Window w(folder);
    QVERIFY(w.show());
    bool completionShown = false;
    QTimer typist;
    typist.setInterval(10);
    connect(&typist, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        auto* completer = dialog->findChild<QCompleter*>();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!completer || !name) return;
        // Types only once; later ticks just wait for the popup.
        if (name->text().isEmpty()) QTest::keyClicks(name, QStringLiteral("cave.lvl"));
        // Return is sent only while the popup is up, which is the case under test.
        if (!completer->popup()->isVisible()) return;
        completionShown = true;
        QTest::keyClick(name, Qt::Key_Return);
    });
    typist.start();
    QTest::mouseClick(w->Butt_Save_Map, Qt::LeftButton);
    typist.stop();
    QVERIFY(completionShown);
    // The dialog accepted the typed name, and the command stored its full path.
    QCOMPARE(QString::fromStdU16String(w.state->Map_File), folder.file(QStringLiteral("cave.lvl")));
    QTest::qWait(50);
    // After 50 ms no top-level widget but the main window may be visible. A popup left behind is
    // reported by its class name.
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible() || widget == w.window.get(),
                 qPrintable(widget->metaObject()->className()));
}

// Return and keypad Enter click the focused button when they go down, Space
// when it comes up; Enter with Shift, Ctrl or Alt is not the button's.
void WindowTest::enterPressesTheFocusedButtonAsItGoesDown() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    QWindow* window = w->windowHandle();
    w->Button1->setFocus();
    QSignalSpy clicks(w->Button1, &QPushButton::clicked);
    // Times grow by 100 for each event, so no press and release share a time, which would read as
    // a repeat.
    ulong time = 1000;
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int clicksOnPress;
        int clicksOnRelease;
    } cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, 1, 0},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
        {"Space", Qt::Key_Space, Qt::NoModifier, 0, 1},
        {"Shift Return", Qt::Key_Return, Qt::ShiftModifier, 0, 0},
        {"Ctrl keypad Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, 0, 0},
        {"Alt Return", Qt::Key_Return, Qt::AltModifier, 0, 0},
    };
    for (const auto& c : cases) {
        clicks.clear();
        SendKey(window, QEvent::KeyPress, c.key, time += 100, false, c.modifiers);
        // Press and release are checked apart. Return and Enter click on the press and Space on
        // the release, and the running total shows that no second click comes on the other half.
        QVERIFY2(clicks.size() == c.clicksOnPress, c.name);
        SendKey(window, QEvent::KeyRelease, c.key, time += 100, false, c.modifiers);
        QVERIFY2(clicks.size() == c.clicksOnPress + c.clicksOnRelease, c.name);
    }
    // Each button, Base Level included: it resets a painted map.
    w.state->Level_Map.at(2, 2) = 7;
    SendKey(window, QEvent::KeyPress, Qt::Key_Enter, time += 100, false, Qt::KeypadModifier);
    QCOMPARE(w.state->Level_Map.at(2, 2), 66);
}

// Held down, the key repeats: the toolkit flags the repeats, but on X11 it can
// miss them (a release and a press of one time, neither flagged). Either way
// the button clicks once, and again only for a fresh press.
void WindowTest::aHeldEnterPressesOnce() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    QWindow* window = w->windowHandle();
    w->Button1->setFocus();
    QSignalSpy clicks(w->Button1, &QPushButton::clicked);
    // The same sequence for Return and for keypad Enter.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        clicks.clear();
        SendKey(window, QEvent::KeyPress, key, 1000);
        QCOMPARE(clicks.size(), 1);
        SendKey(window, QEvent::KeyRelease, key, 1500, true); // flagged repeats
        SendKey(window, QEvent::KeyPress, key, 1500, true);
        SendKey(window, QEvent::KeyRelease, key, 1533); // repeats the toolkit missed
        SendKey(window, QEvent::KeyPress, key, 1533);
        SendKey(window, QEvent::KeyRelease, key, 1566);
        SendKey(window, QEvent::KeyPress, key, 1566);
        // Still one click after the six repeat events.
        QCOMPARE(clicks.size(), 1);
        SendKey(window, QEvent::KeyRelease, key, 1600); // let go
        // A press at a new time after a release at another time is fresh, and clicks again.
        SendKey(window, QEvent::KeyPress, key, 1800);   // pressed again
        QCOMPARE(clicks.size(), 2);
        SendKey(window, QEvent::KeyRelease, key, 1900);
    }
}

// Enter on Save Map opens the save dialog while the key is still down. Its
// repeats must not confirm the dialog, whose name field still holds the last
// name: that would save over the file unasked. A fresh press confirms it.
void WindowTest::aHeldEnterDoesNotConfirmTheDialogItOpened() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    QWindow* window = w->windowHandle();
    const QString saved = folder.file(QStringLiteral("cave.lvl"));

    // Shared with the timer. It is 0 before the first dialog, 1 once the name is typed, 2 when set
    // by the test before the second press, and 3 once the repeats have been sent.
    int step = 0;
    bool openAfterRepeats = false;
    QTimer typist;
    typist.setInterval(10);
    connect(&typist, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !dialog->windowHandle()) return;
        QWindow* box = dialog->windowHandle();
        if (step == 0) { // the first save: a name typed and confirmed
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QTest::keyClicks(name, QStringLiteral("cave.lvl"));
            step = 1;
            // A fresh press at 3000 confirms the name. The release at 3100 leaves no key down in
            // this dialog.
            SendKey(box, QEvent::KeyPress, Qt::Key_Return, 3000);
            SendKey(box, QEvent::KeyRelease, Qt::Key_Return, 3100);
        } else if (step == 2) { // opened by the Return still held
            // A release and press of one time at 5500, as X11 reports a held key, then a flagged
            // repeat. None of them may confirm.
            SendKey(box, QEvent::KeyRelease, Qt::Key_Return, 5500);
            SendKey(box, QEvent::KeyPress, Qt::Key_Return, 5500);
            SendKey(box, QEvent::KeyPress, Qt::Key_Return, 5533, true);
            // Read before the fresh press, so it tells whether the repeats alone closed the
            // dialog.
            openAfterRepeats = dialog->isVisible();
            SendKey(box, QEvent::KeyRelease, Qt::Key_Return, 5600);
            step = 3;
            // The fresh press at 6000, after the release at 5600, confirms and saves.
            SendKey(box, QEvent::KeyPress, Qt::Key_Return, 6000);
            SendKey(box, QEvent::KeyRelease, Qt::Key_Return, 6100);
        }
    });
    typist.start();
    w->Butt_Save_Map->setFocus();
    // Being synchronous, this press opens the first dialog, which the timer fills and confirms,
    // all before the call returns. So step is already 1.
    SendKey(window, QEvent::KeyPress, Qt::Key_Return, 2000);
    QCOMPARE(step, 1);
    QVERIFY(QFile::exists(saved));
    SendKey(window, QEvent::KeyRelease, Qt::Key_Return, 2100);

    // Removed, so that the file coming back shows the second dialog saved.
    QFile::remove(saved);
    step = 2;
    // This press opens the dialog with the key still down. No release for it is ever sent to the
    // main window.
    SendKey(window, QEvent::KeyPress, Qt::Key_Return, 5000);
    typist.stop();
    QCOMPARE(step, 3);
    QVERIFY(openAfterRepeats);
    QVERIFY(QFile::exists(saved)); // saved by the fresh press only
}

// The read-outs stay disabled and greyed, at a contrast that can be read:
// measured on what is drawn, the field's background against its text's
// strongest pixel. On the toolkit's own palette and on a dark one.
void WindowTest::readOutsAreGreyedButLegible() {
    const QPalette standard = QApplication::palette();
    QPalette dark = standard;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(group, QPalette::Button, QColor(0x35, 0x35, 0x35));
        dark.setColor(group, QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        dark.setColor(group, QPalette::Text, Qt::white);
        dark.setColor(group, QPalette::WindowText, Qt::white);
        dark.setColor(group, QPalette::ButtonText, Qt::white);
    }
    // Disabled text 0x4a4a4a on a 0x2a2a2a base is far below 4.5 to 1. So on this palette the
    // read-outs pass only if they do not draw with the palette's disabled text colour.
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x4a, 0x4a, 0x4a));
    for (const QPalette& palette : {standard, dark}) {
        // Set before the window is made, so the window has this palette from the start.
        QApplication::setPalette(palette);
        test::ProgramFolder folder(true);
        test::Window w(folder);
        QVERIFY(w.show());
        for (QLineEdit* edit :
             {w->Edit_OutX, w->Edit_OutY, w->Edit_InX, w->Edit_InY, w->Edit_ActSpr}) {
            QVERIFY(!edit->isEnabled());
            const QImage shown = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Three pixels in from each side leaves out the field's frame.
            const QRect inside = shown.rect().adjusted(3, 3, -3, -3); // within the frame
            QMap<QRgb, int> counts;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    ++counts[shown.pixel(x, y)];
            // The most frequent colour inside the field is taken as its background.
            QRgb background = counts.firstKey();
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > counts[background]) background = it.key();
            // Starting at 1 keeps the result at least the ratio of equal colours. The maximum over
            // all colours is the strongest text pixel, anti-aliased edges included.
            double text = 1;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                text = std::max(text, Contrast(it.key(), background));
            const QString what = edit->accessibleName() + QStringLiteral(" showing ") +
                                 edit->text() + QStringLiteral(" on ") + QColor(background).name() +
                                 QStringLiteral(": %1 : 1").arg(text, 0, 'f', 2);
            QVERIFY2(text >= 4.5, qPrintable(what));
            // Greyed: well short of the contrast of the window's ordinary text.
            const QRgb ordinary = edit->palette().color(QPalette::Active, QPalette::Text).rgb();
            // If ordinary text on that background gives 21, the read-out must measure under 18.
            QVERIFY2(text < Contrast(ordinary, background) - 3, qPrintable(what));
        }
    }
    // Puts the default palette back for the tests that follow.
    QApplication::setPalette(standard);
}

void WindowTest::screenReadersNameEveryControl() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    const struct {
        QWidget* control;
        QString name;
        QAccessible::Role role;
        QString value; // what a read-out shows
    } controls[] = {
        {w.window.get(), "Korvane Diamonds", QAccessible::Window, {}},
        {w->Img_Out, "Map", QAccessible::Graphic, {}},
        {w->Img_Input, "Sprite sheet", QAccessible::Graphic, {}},
        {w->Img_Mini, "Current sprite", QAccessible::Graphic, {}},
        {w->Edit_OutX, "Map column", QAccessible::EditableText, "0"},
        {w->Edit_OutY, "Map row", QAccessible::EditableText, "0"},
        {w->Edit_InX, "Sheet column", QAccessible::EditableText, "0"},
        {w->Edit_InY, "Sheet row", QAccessible::EditableText, "0"},
        {w->Edit_ActSpr, "Current sprite number", QAccessible::EditableText, "41"},
        {w->Butt_Save_Map, "Save Map", QAccessible::Button, {}},
        {w->Butt_Load_Map, "Load Map", QAccessible::Button, {}},
        {w->Button1, "Base Level", QAccessible::Button, {}},
    };
    QSet<QString> names;
    for (const auto& c : controls) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(c.control);
        QVERIFY(control);
        QCOMPARE(control->text(QAccessible::Name), c.name);
        QCOMPARE(control->role(), c.role);
        QVERIFY2(!control->text(QAccessible::Description).isEmpty(), qPrintable(c.name));
        // Only read-outs have a value, and each must be reported as disabled.
        if (!c.value.isEmpty()) {
            QCOMPARE(control->text(QAccessible::Value), c.value);
            QVERIFY(control->state().disabled);
        }
        names << control->text(QAccessible::Name);
        // Reachable from the window, as a screen reader walks it.
        QAccessibleInterface* up = control;
        // Walks up the parents to the window. A null parent before reaching it means the control
        // is cut off from the tree.
        while (up && up->object() != w.window.get())
            up = up->parent();
        QVERIFY2(up, qPrintable(c.name));
    }
    // The set drops duplicates, so an equal size means every name is distinct.
    QCOMPARE(names.size(), int(std::size(controls)));
}

// A failure quoting a field megabytes long: the box shows the message while
// it is of sane length, and cuts a longer field in its middle.
void WindowTest::aHugeFieldIsShownCutInTheBox() {
    const QString tail = QStringLiteral("'' n'est pas une valeur entière valide.");
    const QString a30(30, QLatin1Char('a'));
    const struct {
        int letters;
        QString shown;
    } cases[] = {
        {64, QStringLiteral("''") + QString(64, QLatin1Char('a')) + tail},
        {2'000'000, QStringLiteral("''") + a30 + QChar(0x2026) + a30 + tail},
    };
    for (const auto& c : cases) {
        test::ProgramFolder folder(true);
        // The first line holds the long field, then fourteen 105 fields, fifteen in all. Eleven
        // lines of fifteen 105s follow, twelve lines in total.
        QByteArray level =
            QByteArray(c.letters, 'a') + " : " + QByteArray("105 : ").repeated(14) + "\r\n";
        level += QByteArray("105 : ").repeated(15).append("\r\n").repeated(11);
        folder.write(QStringLiteral("huge.lvl"), level);
        // The scripted dialog answers Load Map's open request with this file, so no real dialog is
        // shown.
        test::ScriptedDialog openList;
        openList.answers.push_back(folder.file(QStringLiteral("huge.lvl")).toStdU16String());
        test::Window w(folder, &openList);
        QVERIFY(w.show());
        test::BoxWatcher boxes;
        QTest::mouseClick(w->Butt_Load_Map, Qt::LeftButton);
        QTRY_COMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().text, c.shown);
    }
}

// The dialogs show a folder's files by their kinds and names: a file is never
// opened, so one that blocks every read (as /proc/kmsg does) cannot stall them.
void WindowTest::dialogsOpenNoFileToShowIt() {
    test::ProgramFolder folder(true);
    const QString odd = folder.file(QStringLiteral("odd"));
    QVERIFY(QDir().mkdir(odd));
    for (const char* name : {"mystery", "level.lvl", "image.png"}) {
        QFile file(odd + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each file has contents, so a dialog that read files to describe them would have
        // something to read.
        file.write("\x7f"
                   "ELF, or a level, or nothing at all");
    }
    // A named pipe: opening it for reading blocks until a writer appears, so a dialog that opened
    // it would stall.
    QVERIFY(::mkfifo(QFile::encodeName(odd + QStringLiteral("/pipe")).constData(), 0644) == 0);
    // A bound Unix socket appears as a special file in the folder. It is never listened on.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(odd + QStringLiteral("/socket"));
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.constData());
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    // Non-blocking, so the read loop below ends once the queue is empty instead of waiting.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Reports opens and reads of the folder's entries and of the folder itself. Events on the
    // folder itself are dropped below.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(odd).constData(), IN_OPEN | IN_ACCESS) >=
            0);

    test::Window w(folder);
    QVERIFY(w.show());
    bool listed = false;
    QTimer browser;
    browser.setInterval(10);
    connect(&browser, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (!model) return;
        // The first tick moves the dialog into the folder, and later ticks check its listing.
        if (dialog->directory().absolutePath() != odd) {
            dialog->setDirectory(odd);
            return;
        }
        // Every file listed with its icon and its type, then Cancel.
        const QModelIndex parent = model->index(odd);
        if (model->rowCount(parent) < 3)
            return; // the plain files; pipes and sockets are not listed
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex entry = model->index(row, 0, parent);
            // Icons and types can fill in later, so returning lets a later tick try again.
            if (model->fileIcon(entry).isNull() || model->type(entry).isEmpty()) return;
        }
        listed = true;
        // Cancel ends Load Map without loading anything.
        dialog->reject();
    });
    browser.start();
    QTest::mouseClick(w->Butt_Load_Map, Qt::LeftButton);
    browser.stop();
    QVERIFY(listed);

    QStringList opened;
    // Aligned for inotify_event, whose records are read in place from the buffer.
    alignas(inotify_event) char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(watch, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // IN_ISDIR marks events on the watched folder itself, such as the listing; only the
            // names of files are collected.
            if (!(event->mask & IN_ISDIR)) opened << QString::fromUtf8(event->name);
            // Each record is a fixed header followed by len bytes of name and padding.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    ::close(listener);
    // Any name here is a file that was opened or read after the watch began.
    QCOMPARE(opened, QStringList());
}

// Expands to main(), which runs these tests through RunWindowTest.
TROVIK_WINDOW_TEST_MAIN(WindowTest)
#include "window_test.moc"
