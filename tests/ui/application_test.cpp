// The editor's application object: the toolkit's command-line options are
// ignored like every other argument, and the file dialogs neither read the
// settings other programs left nor write any of their own.
//
// main() starts the application the way the editor's main() does, with a
// command line full of toolkit options, and points the user's and the
// system's configuration folders at scratch folders that hold file-dialog
// settings of another program.

#include "tests/ui/ui_test_support.h"
#include "ui/application.h"
#include "ui/file_dialog.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

#include <vector>

using namespace trovik;

namespace {

// Every option the toolkit would obey if it saw them.
const char* const kToolkitOptions[] = {"-qwindowtitle",
                                       "X",
                                       "-title",
                                       "X",
                                       "-qwindowgeometry",
                                       "300x200+10+10",
                                       "-geometry",
                                       "300x200+10+10",
                                       "-style",
                                       "windows",
                                       "-stylesheet",
                                       "/nonexistent.qss",
                                       "-reverse",
                                       "-platform",
                                       "minimal",
                                       "-display",
                                       ":99",
                                       "-qwindowicon",
                                       "/nonexistent.png",
                                       "-name",
                                       "other",
                                       "-session",
                                       "s1",
                                       "-plugin",
                                       "tuiotouch",
                                       "-nograb",
                                       "-dograb",
                                       "-sync",
                                       "-widgetcount",
                                       "-qmljsdebugger=port:1"};

// Settings another Qt program left: a list view, a history and a folder.
const char kOtherProgramsSettings[] = "[FileDialog]\n"
                                      "history=file:///usr, file:///etc\n"
                                      "lastVisited=file:///usr\n"
                                      "viewMode=List\n"
                                      "shortcuts=file:///usr\n";

QString g_userConfig;   // XDG_CONFIG_HOME
QString g_systemConfig; // XDG_CONFIG_DIRS

QMap<QString, QByteArray> FilesUnder(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(folder)");
    }
    return files;
}

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void toolkitOptionsAreIgnored();
    void fileDialogsKeepNothingAcrossRuns();
};

void ApplicationTest::toolkitOptionsAreIgnored() {
    test::ProgramFolder folder(true);
    test::Window w(folder);
    QVERIFY(w.show());
    QCOMPARE(w->windowHandle()->title(), QStringLiteral("Korvane Diamonds"));
    QCOMPARE(w->frameGeometry().topLeft(), QPoint(180, 131));
    QCOMPARE(w->size(), QSize(514, 705));
    QVERIFY(w->windowHandle()->icon().isNull());
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QVERIFY(QApplication::style()->name().compare(QStringLiteral("windows"), Qt::CaseInsensitive) !=
            0);
    QVERIFY(qApp->styleSheet().isEmpty());
    // The platform comes from the environment, not from -platform.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QCOMPARE(QCoreApplication::arguments().size(), 1);
    QVERIFY(QCoreApplication::arguments().first().endsWith(QStringLiteral("ui_application_test")));
}

void ApplicationTest::fileDialogsKeepNothingAcrossRuns() {
    const QMap<QString, QByteArray> before = FilesUnder(g_userConfig);
    const QMap<QString, QByteArray> systemBefore = FilesUnder(g_systemConfig);
    {
        test::ProgramFolder folder(true);
        test::Window w(folder);
        QVERIFY(w.show());
        struct Seen {
            QFileDialog::ViewMode viewMode = QFileDialog::List;
            QStringList history;
            QString folder;
        };
        QList<Seen> seen;
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            seen << Seen{dialog->viewMode(), dialog->history(), dialog->directory().absolutePath()};
            dialog->reject();
        });
        closer.start();
        // Each dialog twice: the second time it still has its first use's history.
        for (QPushButton* button :
             {w->Butt_Save_Map, w->Butt_Load_Map, w->Butt_Save_Map, w->Butt_Load_Map})
            QTest::mouseClick(button, Qt::LeftButton);
        closer.stop();
        QCOMPARE(seen.size(), 4);
        const QString programFolder = QDir(folder.path()).absolutePath();
        for (const Seen& s : seen) {
            QCOMPARE(s.viewMode,
                     QFileDialog::Detail); // the toolkit's default, not the List left behind
            QVERIFY2(!s.history.contains(QStringLiteral("/usr")) &&
                         !s.history.contains(QStringLiteral("/etc")),
                     qPrintable(s.history.join(',')));
            QCOMPARE(s.folder, programFolder);
        }
        QVERIFY(seen[2].history.contains(programFolder));
        QVERIFY(seen[3].history.contains(programFolder));
    } // the window and its dialogs go: the toolkit's dialogs save their settings now

    QCOMPARE(FilesUnder(g_userConfig), before);
    QCOMPARE(FilesUnder(g_systemConfig), systemBefore);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir user;
    QTemporaryDir system;
    g_userConfig = user.path();
    g_systemConfig = system.path();
    for (const QString& folder : {g_userConfig, g_systemConfig}) {
        QFile settings(folder + QStringLiteral("/QtProject.conf"));
        if (!settings.open(QIODevice::WriteOnly) || settings.write(kOtherProgramsSettings) < 0)
            qFatal("cannot write the other program's settings");
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(g_userConfig));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(g_systemConfig));

    std::vector<char*> commandLine{argv[0]};
    for (const char* option : kToolkitOptions)
        commandLine.push_back(const_cast<char*>(option));
    commandLine.push_back(nullptr);
    ui::EditorApplication application(static_cast<int>(commandLine.size()) - 1, commandLine.data());
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
