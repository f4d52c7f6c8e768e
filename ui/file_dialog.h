#pragma once

// A file dialog of the toolkit's own (not the desktop's), so that it looks and
// behaves the same everywhere: modal, listing all files, no filter, no default
// extension, no question before a file is replaced, and any typed name accepted.

#include "form/controls.h"
#include "ui/file_kind_icons.h"

#include <QFileDialog>
#include <QPointer>

#include <memory>

namespace trovik::ui {

class QtFileDialog : public FileDialog {
public:
    QtFileDialog(QWidget* parent, QFileDialog::AcceptMode mode) : parent_(parent), mode_(mode) {}
    ~QtFileDialog() override;

    bool Execute() override;

    // The toolkit's dialog, once it has been shown the first time.
    QFileDialog* dialog() const { return dialog_; }

private:
    QWidget* parent_;
    QFileDialog::AcceptMode mode_;
    // Never reads a file, so that browsing /proc or /dev cannot block; made with the dialog.
    std::unique_ptr<FileKindIconProvider> icons_;
    QPointer<QFileDialog> dialog_; // kept, so that it remembers its last use
};

} // namespace trovik::ui
