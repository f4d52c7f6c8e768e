#include "ui/main_window.h"

#include "core/failure.h"
#include "ui/file_dialog.h"
#include "ui/picture_view.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

namespace trovik::ui {

namespace {

QString ToQString(const Text& text) {
    return QString::fromStdU16String(text);
}

QPushButton* AddButton(QWidget* parent, const char* caption, int left, int top) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setGeometry(left, top, 120, 21);
    return button;
}

QLabel* AddHiddenLabel(QWidget* parent, const char* caption, int left, int top) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setGeometry(left, top, 97, 21);
    label->hide();
    return label;
}

QFrame* AddPanel(QWidget* parent, int left, int top, int width, int height) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setGeometry(left, top, width, height);
    return panel;
}

} // namespace

MainWindow::MainWindow(EditorState& state, Text programFile, FileDialog* openList,
                       FileDialog* saveMap)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
    if (!openList) {
        ownOpenList_ = std::make_unique<QtFileDialog>(this, QFileDialog::AcceptOpen);
        openList = ownOpenList_.get();
    }
    if (!saveMap) {
        ownSaveMap_ = std::make_unique<QtFileDialog>(this, QFileDialog::AcceptSave);
        saveMap = ownSaveMap_.get();
    }
    form_ = std::make_unique<TForm1>(state, std::move(programFile), *openList, *saveMap);

    buildControls();
    bindEvents();
    run([this] { form_->FormCreate(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    setWindowTitle(QStringLiteral("Korvane Diamonds"));
    setFixedSize(514, 705);
    move(180, 131);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    TForm1& f = *form_;
    Panel1 = AddPanel(this, 8, 8, 497, 401);
    Img_Out = new PictureView(f.Img_Out, Panel1);
    Img_Out->move(8, 8);

    Panel2 = AddPanel(this, 8, 415, 499, 283);
    Img_Input = new PictureView(f.Img_Input, Panel2);
    Img_Input->move(168, 8);
    Img_Mini = new PictureView(f.Img_Mini, Panel2);
    Img_Mini->move(456, 238);
    Label3 = AddHiddenLabel(Panel2, "First Sprite Number", 8, 189);
    Label2 = AddHiddenLabel(Panel2, "Sand Sprite Number", 8, 162);
    Label1 = AddHiddenLabel(Panel2, "Wall Sprite Number", 8, 135);
    addField(&MainWindow::Edit_InX, f.Edit_InX, 168, 238, 57, false);
    addField(&MainWindow::Edit_InY, f.Edit_InY, 231, 238, 57, false);
    addField(&MainWindow::Edit_ActSpr, f.Edit_ActSpr, 393, 246, 57, false);
    Butt_Save_Map = AddButton(Panel2, "Save Map", 8, 39);
    addField(&MainWindow::Edit_OutY, f.Edit_OutY, 71, 12, 57, false);
    addField(&MainWindow::Edit_OutX, f.Edit_OutX, 8, 12, 57, false);
    Butt_Load_Map = AddButton(Panel2, "Load Map", 8, 65);
    Button1 = AddButton(Panel2, "Base Level", 8, 92);
    addField(&MainWindow::Edit_First_Sprite_Number, f.Edit_First_Sprite_Number, 111, 189, 51, true);
    addField(&MainWindow::Edit_Sand_Spr_Num, f.Edit_Sand_Spr_Num, 111, 162, 51, true);
    addField(&MainWindow::Edit_Wall_Spr_Num, f.Edit_Wall_Spr_Num, 111, 135, 51, true);

    // The read-outs are disabled and the number fields hidden, so only the
    // buttons take the focus, in this order.
    setTabOrder(Butt_Save_Map, Butt_Load_Map);
    setTabOrder(Butt_Load_Map, Button1);
    Butt_Save_Map->setFocus();
}

void MainWindow::addField(QLineEdit* MainWindow::*control, EditField& field, int left, int top,
                          int width, bool hidden) {
    pendingFields_.push_back({control, &field, QRect(left, top, width, 21), hidden});
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!pendingFields_.empty() && windowHandle()) windowHandle()->installEventFilter(this);
}

// The fields are made when the window is first exposed: it is mapped by then,
// and the paint that follows shows them with everything else.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle()) {
        watched->removeEventFilter(this);
        makeFields();
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::makeFields() {
    for (const PendingField& pending : pendingFields_) {
        auto* edit = new QLineEdit(ToQString(pending.field->text()), Panel2);
        edit->setGeometry(pending.geometry);
        edit->setAlignment(Qt::AlignCenter);
        edit->setReadOnly(true);
        if (!pending.hidden) {
            edit->setEnabled(false);
            edit->show();
        }
        // What showing a new child of a visible window posts (its polish, an
        // update) is handled now, inside the first paint, not after it as a
        // second paint of the field.
        QCoreApplication::sendPostedEvents(edit);
        fields_.push_back({pending.field, edit, pending.field->revision()});
        this->*pending.control = edit;
    }
    pendingFields_.clear();
}

void MainWindow::bindEvents() {
    TForm1& f = *form_;
    Img_Out->onPress = [this, &f](MouseButton b, ShiftState s, int x, int y) {
        run([&] { f.Img_OutMouseDown(b, s, x, y); });
    };
    Img_Out->onMove = [this, &f](ShiftState s, int x, int y) {
        run([&] { f.Img_OutMouseMove(s, x, y); });
    };
    Img_Out->onRelease = [this, &f](MouseButton b, ShiftState s, int x, int y) {
        run([&] { f.Img_OutMouseUp(b, s, x, y); });
    };
    Img_Out->onClick = [this, &f] { run([&] { f.Img_OutClick(); }); };
    Img_Input->onMove = [this, &f](ShiftState s, int x, int y) {
        run([&] { f.Img_InputMouseMove(s, x, y); });
    };
    Img_Input->onClick = [this, &f] { run([&] { f.Img_InputClick(); }); };
    connect(Butt_Save_Map, &QPushButton::clicked, this,
            [this, &f] { run([&] { f.Butt_Save_MapClick(); }); });
    connect(Butt_Load_Map, &QPushButton::clicked, this,
            [this, &f] { run([&] { f.Butt_Load_MapClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this, &f] { run([&] { f.Button1Click(); }); });
}

void MainWindow::run(const std::function<void()>& handler) {
    Text failure;
    bool failed = false;
    try {
        handler();
    } catch (const Failure& error) {
        failure = ShortenForBox(error.message()); // never a copy of a line megabytes long
        failed = true;
    } catch (const std::exception& error) {
        failure = FromUtf8(error.what());
        failed = true;
    }
    // Show what the handler got done, failed or not, before any box appears.
    showChanges();
    if (failed) showFailure(failure);
}

void MainWindow::showChanges() {
    Img_Out->showChanges();
    Img_Input->showChanges();
    Img_Mini->showChanges();
    for (FieldBinding& binding : fields_) {
        if (binding.shownRevision == binding.field->revision()) continue;
        binding.shownRevision = binding.field->revision();
        binding.edit->setText(ToQString(binding.field->text()));
    }
}

void MainWindow::showFailure(const Text& message) {
    // Before the window is shown (during start-up) the box stands on its own.
    QMessageBox box(QMessageBox::Critical, ToQString(MessageBoxCaption(form_->programFile())),
                    ToQString(MessageBoxText(ShortenForBox(message))), QMessageBox::Ok,
                    isVisible() ? this : nullptr);
    box.exec();
}

} // namespace trovik::ui
