#pragma once

// Icons and type names for the file dialogs, decided by a file's kind
// (folder, file, other) and name only. The toolkit's own provider opens files
// to guess their types from their first bytes: a file such as /proc/kmsg
// blocks that read for good, and the dialog with it.

#include <QFileIconProvider>

namespace trovik::ui {

class FileKindIconProvider : public QFileIconProvider {
public:
    FileKindIconProvider();

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    // Made once on the window's thread: the dialog asks from a thread of its own.
    QIcon drive_;
    QIcon folder_;
    QIcon file_;
};

} // namespace trovik::ui
