#include "ui/main_window.h"

#include "core/failure/failure.h"
#include "ui/file_dialog.h"
#include "ui/held_enter.h"
#include "ui/legible_grey.h"
#include "ui/picture_view.h"
#include "ui/window_placement.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <optional>

namespace trovik::ui {

namespace {

// The window's outer top-left corner on the screen, as designed.
constexpr QPoint kDesignedCorner(180, 131);

// The contrast of the read-outs' greyed text with their background, set well
// above the 4.5 : 1 that legible text needs: the toolkit smooths the glyphs,
// and the thin round 0 of an 11-pixel font draws no pixel in the full colour.
constexpr double kReadOutContrast = 5.5;

// A screen reader presents the editor's window as a window; a bare top-level
// widget would read as a filler.
QAccessibleInterface* AccessibleWindow(const QString&, QObject* object) {
    if (auto* window = dynamic_cast<MainWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

// What a screen reader says of a control.
void Describe(QWidget* control, const char* name, const char* description) {
    control->setAccessibleName(QString::fromUtf8(name));
    control->setAccessibleDescription(QString::fromUtf8(description));
}

QString ToQString(const Text& text) {
    return QString::fromStdU16String(text);
}

// A command button that Return and keypad Enter press as Space does. Space
// clicks when it is released, as the toolkit's buttons do; Enter clicks as it
// goes down, as Enter presses a focused button on the desktop the editor
// comes from. A held key's repeats never get here (see HeldEnterFilter).
// With Shift, Ctrl or Alt held, Enter is not the button's.
class CommandButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

QPushButton* AddButton(QWidget* parent, const char* caption, int left, int top) {
    auto* button = new CommandButton(QString::fromLatin1(caption), parent);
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
    qApp->installEventFilter(new HeldEnterFilter(this));

    buildControls();
    bindEvents();
    run([this] { form_->FormCreate(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    setWindowTitle(QStringLiteral("Korvane Diamonds"));
    setFixedSize(514, 705);
    move(kDesignedCorner);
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

    static const bool accessible = (QAccessible::installFactory(AccessibleWindow), true);
    (void)accessible;
    setAccessibleDescription(
        QStringLiteral("Level editor: paint sprites from the sheet into the map"));
    Describe(Img_Out, "Map",
             "The level map, 15 by 12 cells: click or drag to paint the current sprite");
    Describe(Img_Input, "Sprite sheet", "Click a sprite to make it the current sprite");
    Describe(Img_Mini, "Current sprite", "The current sprite, as painting puts it into the map");
    Describe(Butt_Save_Map, "Save Map", "Writes the map to a level file");
    Describe(Butt_Load_Map, "Load Map", "Reads a level file into the map");
    Describe(Button1, "Base Level", "Resets the map to a wall border around sand");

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
    if (!pendingFields_.empty() && windowHandle()) {
        placeOnScreen();
        windowHandle()->installEventFilter(this);
    }
}

// The fields are made when the window is first exposed: it is mapped by then,
// and the paint that follows shows them with everything else. The window
// manager has framed the window by then too, so its placement is checked
// again with the frame's real size.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle()) {
        watched->removeEventFilter(this);
        placeOnScreen();
        makeFields();
    }
    return QWidget::eventFilter(watched, event);
}

// At the designed corner when the window fits the available area of the
// screen there, otherwise moved just enough to fit (see FitToArea).
void MainWindow::placeOnScreen() {
    QScreen* screen = QGuiApplication::screenAt(kDesignedCorner);
    if (!screen) screen = this->screen();
    if (!screen) return;
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize outer = size().grownBy(frame);
    const QPoint corner = FitToArea(kDesignedCorner, outer, screen->availableGeometry());
    if (corner != pos()) move(corner);
}

void MainWindow::makeFields() {
    std::optional<QColor> legibleGrey; // the same for every read-out: worked out once
    for (const PendingField& pending : pendingFields_) {
        auto* edit = new QLineEdit(ToQString(pending.field->text()), Panel2);
        edit->setGeometry(pending.geometry);
        edit->setAlignment(Qt::AlignCenter);
        edit->setReadOnly(true);
        if (!pending.hidden) {
            edit->setEnabled(false);
            // Greyed as the toolkit greys a disabled field, in a grey that can be read.
            QPalette colours = edit->palette();
            if (!legibleGrey)
                legibleGrey = LegibleGrey(colours.color(QPalette::Active, QPalette::Text),
                                          colours.color(QPalette::Disabled, QPalette::Base),
                                          kReadOutContrast);
            colours.setColor(QPalette::Disabled, QPalette::Text, *legibleGrey);
            edit->setPalette(colours);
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
    Describe(Edit_OutX, "Map column", "Column of the map cell under the pointer, counted from 0");
    Describe(Edit_OutY, "Map row", "Row of the map cell under the pointer, counted from 0");
    Describe(Edit_InX, "Sheet column",
             "Column of the sprite sheet cell under the pointer, counted from 0");
    Describe(Edit_InY, "Sheet row",
             "Row of the sprite sheet cell under the pointer, counted from 0");
    Describe(Edit_ActSpr, "Current sprite number",
             "The current sprite's number, as level files write it");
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
        failure = error.shown(); // never a copy of a line megabytes long
        failed = true;
    } catch (const std::exception& error) {
        failure = ShortenForBox(FromUtf8(error.what()));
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
                    ToQString(MessageBoxText(message)), QMessageBox::Ok,
                    isVisible() ? this : nullptr);
    box.exec();
}

} // namespace trovik::ui
