#include "ui/file_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>

namespace trovik::ui {

QtFileDialog::~QtFileDialog() {
    delete dialog_.data();
}

bool QtFileDialog::Execute() {
    if (!dialog_) {
        dialog_ = new QFileDialog(parent_);
        icons_ = std::make_unique<FileKindIconProvider>();
        dialog_->setIconProvider(icons_.get());
        dialog_->setAcceptMode(mode_);
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
        dialog_->setOption(QFileDialog::DontConfirmOverwrite);
        dialog_->setWindowModality(Qt::ApplicationModal);
    }
    dialog_->setWindowTitle(QString::fromStdU16String(Title));
    dialog_->setDirectory(QString::fromStdU16String(InitialDir));
    const int result = dialog_->exec();
    // Return on a typed name confirms the dialog while its completion list is
    // still open; the list would stay on screen and take the next click.
    for (QCompleter* completer : dialog_->findChildren<QCompleter*>())
        if (completer->popup()) completer->popup()->hide();
    if (result != QDialog::Accepted) return false;
    const QStringList chosen = dialog_->selectedFiles();
    FileName = chosen.isEmpty() ? Text() : chosen.first().toStdU16String();
    return true;
}

} // namespace trovik::ui
