#include "ui/file_dialog.h"

#include <QApplication>

namespace trovik::ui {

QtFileDialog::~QtFileDialog() { delete dialog_.data(); }

bool QtFileDialog::Execute() {
    if (!dialog_) {
        dialog_ = new QFileDialog(parent_);
        dialog_->setAcceptMode(mode_);
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
        dialog_->setOption(QFileDialog::DontConfirmOverwrite);
        dialog_->setWindowModality(Qt::ApplicationModal);
    }
    dialog_->setWindowTitle(QString::fromStdU16String(Title));
    dialog_->setDirectory(QString::fromStdU16String(InitialDir));
    const int result = dialog_->exec();
    // Return typed while the name box's completion list is open confirms the
    // dialog but can leave that list open as the application's popup, and the
    // window's next click would then only close it.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->hide();
    if (result != QDialog::Accepted) return false;
    const QStringList chosen = dialog_->selectedFiles();
    FileName = chosen.isEmpty() ? Text() : chosen.first().toStdU16String();
    return true;
}

} // namespace trovik::ui
