#pragma once

// The editor's application object. The editor takes no command-line arguments
// and keeps no settings, and the toolkit is held to both:
//  - it is given the program's name and nothing else, so its own options
//    (-geometry, -qwindowtitle, -style, -reverse, -platform, -display, ...)
//    are ignored like every other argument; its environment variables
//    (DISPLAY, QT_QPA_PLATFORM, QT_SCALE_FACTOR, ...) are the platform's and
//    still apply;
//  - its settings store, where the file dialogs keep their history, last
//    folder and view mode when they are destroyed, is moved to a place that
//    cannot be read or written. The dialogs still remember their use within a
//    run, since the window keeps them; nothing is kept across runs, and
//    settings other programs left are not read.

#include <QApplication>

namespace trovik::ui {

namespace detail {

// What the toolkit is started with. A base class of the application, so that
// it is ready before the toolkit's constructor runs and lives as long as it.
struct ToolkitStart {
    explicit ToolkitStart(char* programName);
    int argc = 1;
    char* argv[2] = {};
};

} // namespace detail

class EditorApplication : private detail::ToolkitStart, public QApplication {
public:
    // The process's own arguments: only the program name is passed on.
    EditorApplication(int argc, char** argv);
};

} // namespace trovik::ui
