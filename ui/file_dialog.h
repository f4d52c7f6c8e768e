#pragma once

// A file dialog of the toolkit's own (not the desktop's), so that it looks and
// behaves the same everywhere: modal, listing all files, no filter, no default
// extension, no question before a file is replaced, and any typed name accepted.

#include "core/controls.h"

#include <QFileDialog>
#include <QPointer>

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
    QPointer<QFileDialog> dialog_; // kept, so that it remembers its last use
};

} // namespace trovik::ui
