#pragma once

// Return and keypad Enter press the focused button as they go down, so a held
// key must press once, not once per repeat; and its repeats must not reach a
// dialog or box that the press opened, which they would confirm (with the
// last name still filled in, the save dialog would save over that file
// unasked). Installed on the application, this filter drops every repeated
// press of those two keys before any window gets it.
//
// The toolkit flags repeats, but on X11 it tells a repeat from a fresh press
// by looking for a press queued right behind the release; when it reads the
// release before the press has come in (as happens while a dialog opens),
// both go out as fresh. X11 repeats a held key as a release and a press that
// carry the same time, so a press at the very time of that key's last release
// is a repeat as well.

#include <QObject>

namespace trovik::ui {

class HeldEnterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key {
        bool released = false;
        quint64 releasedAt = 0;
    };
    Key return_;
    Key enter_;
};

} // namespace trovik::ui
