/*
 * Implements the window-test helpers declared in the header. A scratch folder is filled from the
 * data directory. A watcher polls on a 5 ms timer, records each visible message box and closes it,
 * so it also sees boxes shown inside the nested event loops of modal calls. The window wrapper
 * builds a MainWindow over its own editor state. The runner makes the application object that
 * every test's widgets need.
 */
#include "tests/ui/ui_test_support.h"

#include "ui/application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QtTest>

namespace trovik::test {

ProgramFolder::ProgramFolder(bool sampleData) {
    // With sampleData false the folder stays empty, which the missing-configuration test depends
    // on.
    if (!sampleData) return;
    for (const char* name : {"Trovik.ini", "Korvane_Sprites.txt"}) {
        QFile::copy(QStringLiteral(TROVIK_DATA_DIR "/") + QLatin1String(name),
                    file(QLatin1String(name)));
    }
}

void ProgramFolder::write(const QString& name, const QByteArray& bytes) const {
    QFile out(file(name));
    // A short write counts as a failure too, and qFatal ends the whole run rather than letting
    // later checks read a half-written file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
}

QByteArray ProgramFolder::read(const QString& name) const {
    QFile in(file(name));
    // A missing or unreadable file reads as empty, the same as an empty file.
    if (!in.open(QIODevice::ReadOnly)) return {};
    return in.readAll();
}

BoxWatcher::BoxWatcher() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
    timer_.start();
}

void BoxWatcher::check() {
    // The first pass decides once whether a MainWindow is visible, so every box recorded in this
    // tick gets the same windowShown value.
    bool windowShown = false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (dynamic_cast<ui::MainWindow*>(widget) && widget->isVisible()) windowShown = true;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible()) continue;
        Box seen{box->windowTitle(), box->text(), box->icon(), {}, windowShown};
        for (QAbstractButton* button : box->buttons())
            seen.buttons << box->standardButton(button);
        boxes << seen;
        // Clicking OK ends the box's modal loop, so the code that showed it carries on.
        box->button(QMessageBox::Ok)->click();
    }
}

// state is declared before window, so it is built first and *state is valid when the MainWindow
// constructor receives it.
Window::Window(const ProgramFolder& folder, FileDialog* openList, FileDialog* saveMap)
    : window(std::make_unique<ui::MainWindow>(*state, folder.programFile(), openList, saveMap)) {}

bool Window::show() {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
}

int RunWindowTest(QObject& test, int argc, char** argv) {
    // A platform already named, such as the offscreen configfile a screen test needs, is left
    // unchanged.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The editor's own application object: the tests' file dialogs keep
    // nothing in the settings of whoever runs them.
    ui::EditorApplication application(argc, argv);
    return QTest::qExec(&test, argc, argv);
}

} // namespace trovik::test
