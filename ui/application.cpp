#include "ui/application.h"

#include <QSettings>

namespace trovik::ui {

namespace {

char kDefaultName[] = "trovik";

// A folder under /dev/null: no one can create it, not even the superuser, so
// the settings store finds nothing there and its writes fail before anything
// (a lock file, a folder) is made.
const QString kNowhere = QStringLiteral("/dev/null/settings");

void KeepNoSettings() {
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, kNowhere);
}

} // namespace

detail::ToolkitStart::ToolkitStart(char* programName) {
    argv[0] = programName ? programName : kDefaultName;
    KeepNoSettings();
}

EditorApplication::EditorApplication(int argc, char** argv)
    : ToolkitStart(argc > 0 ? argv[0] : nullptr),
      QApplication(ToolkitStart::argc, ToolkitStart::argv) {}

} // namespace trovik::ui
