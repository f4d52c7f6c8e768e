#pragma once

// The editor's one window, laid out pixel for pixel, with every control event
// bound to its handler. Each handler runs inside one guard: a failure that
// escapes it is shown in the error box and the window stays usable.

#include "core/state/editor_state.h"
#include "form/controls.h"
#include "form/form.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace trovik::ui {

class PictureView;

class MainWindow : public QWidget {
public:
    // Runs start-up before returning; a failure there is shown before the
    // window is. Without dialogs of its own the window uses the toolkit's.
    MainWindow(EditorState& state, Text programFile, FileDialog* openList = nullptr,
               FileDialog* saveMap = nullptr);
    ~MainWindow() override;

    TForm1& form() { return *form_; }

    // The controls, named as the editor names them.
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    PictureView* Img_Out = nullptr;
    PictureView* Img_Input = nullptr;
    PictureView* Img_Mini = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    // The edit fields exist once the window is on screen: making the first one
    // starts the toolkit's font system, which would keep the window from being
    // mapped until it is ready, so they are made when the window is first
    // exposed, right before its first paint. Until then their texts wait in
    // the editor's fields.
    QLineEdit* Edit_InX = nullptr;
    QLineEdit* Edit_InY = nullptr;
    QLineEdit* Edit_ActSpr = nullptr;
    QLineEdit* Edit_OutX = nullptr;
    QLineEdit* Edit_OutY = nullptr;
    QLineEdit* Edit_First_Sprite_Number = nullptr;
    QLineEdit* Edit_Sand_Spr_Num = nullptr;
    QLineEdit* Edit_Wall_Spr_Num = nullptr;
    QPushButton* Butt_Save_Map = nullptr;
    QPushButton* Butt_Load_Map = nullptr;
    QPushButton* Button1 = nullptr;

    // Shows a failure's message in the error box, as every handler does.
    // `message` as ShortenForBox gives it.
    void showFailure(const Text& message);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FieldBinding {
        const EditField* field;
        QLineEdit* edit;
        std::uint64_t shownRevision;
    };

    struct PendingField {
        QLineEdit* MainWindow::*control;
        const EditField* field;
        QRect geometry; // in Panel2
        bool hidden;    // hidden fields stay enabled; shown ones are disabled
    };

    void buildControls();
    void bindEvents();
    void addField(QLineEdit* MainWindow::*control, EditField& field, int left, int top, int width,
                  bool hidden);
    void makeFields();
    void placeOnScreen();
    // Runs one handler: a failure goes to the error box; afterwards the window
    // shows what the handler changed.
    void run(const std::function<void()>& handler);
    void showChanges();

    std::unique_ptr<FileDialog> ownOpenList_;
    std::unique_ptr<FileDialog> ownSaveMap_;
    std::unique_ptr<TForm1> form_;
    std::vector<PendingField> pendingFields_;
    std::vector<FieldBinding> fields_;
};

} // namespace trovik::ui
