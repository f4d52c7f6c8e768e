#pragma once

// Helpers for the window tests: a program folder with the sample data, a
// watcher that records and closes error boxes, and a main() that picks Qt's
// offscreen platform when no other is asked for.

#include "core/state/editor_state.h"
#include "ui/main_window.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace trovik::test {

// A scratch program folder. With `sampleData` it holds the sample Trovik.ini
// and sprite font.
class ProgramFolder {
public:
    explicit ProgramFolder(bool sampleData);
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    Text programFile() const { return file(QStringLiteral("trovik")).toStdU16String(); }
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// Records every error box that appears, then closes it with its OK button.
class BoxWatcher {
public:
    struct Box {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QList<QMessageBox::StandardButton> buttons;
        bool windowShown; // whether the main window was on screen when the box came
    };

    BoxWatcher();
    QList<Box> boxes;

private:
    void check();
    QTimer timer_;
};

// The editor's window over a fresh editor state, as the program makes it.
struct Window {
    explicit Window(const ProgramFolder& folder, FileDialog* openList = nullptr,
                    FileDialog* saveMap = nullptr);
    std::unique_ptr<EditorState> state = std::make_unique<EditorState>();
    std::unique_ptr<ui::MainWindow> window;
    ui::MainWindow* operator->() { return window.get(); }
    // Shows the window and waits until it is on screen.
    bool show();
};

// Picks the offscreen platform unless the environment names one, then runs
// the test object in the editor's application object.
int RunWindowTest(QObject& test, int argc, char** argv);

} // namespace trovik::test

#define TROVIK_WINDOW_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char** argv) {                                                              \
        TestClass test;                                                                            \
        return trovik::test::RunWindowTest(test, argc, argv);                                      \
    }
