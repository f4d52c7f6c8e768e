#include "core/state/editor_state.h"
#include "core/text/text.h"
#include "files/program_file.h"
#include "ui/application.h"
#include "ui/desktop_identity.h"
#include "ui/main_window.h"

#include <csignal>

int main(int argc, char* argv[]) {
    // A write past a file-size limit must fail like any write error, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    trovik::ui::EditorApplication application(argc, argv);
    trovik::ui::SetDesktopIdentity();
    // Constant-initialized: the state starts zero without a byte of it written,
    // so the sprite store takes memory only where a font fills it.
    static constinit trovik::EditorState state;
    trovik::ui::MainWindow window(state, trovik::FromUtf8(trovik::files::RunningProgramFile()));
    window.show();
    return application.exec();
}
