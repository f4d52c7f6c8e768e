#include "ui/file_dialog.h"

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
    if (dialog_->exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog_->selectedFiles();
    FileName = chosen.isEmpty() ? Text() : chosen.first().toStdU16String();
    return true;
}

} // namespace trovik::ui
