#include "ui/held_enter.h"

#include <QKeyEvent>

namespace trovik::ui {

bool HeldEnterFilter::eventFilter(QObject* watched, QEvent* event) {
    // Each key event reaches its window once, before the window hands it to
    // its widgets: judged there, it is judged once.
    if (!watched->isWindowType()) return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    Key* state = key->key() == Qt::Key_Return  ? &return_
                 : key->key() == Qt::Key_Enter ? &enter_
                                               : nullptr;
    if (!state) return false;
    if (event->type() == QEvent::KeyRelease) {
        *state = {true, key->timestamp()};
        return false;
    }
    return key->isAutoRepeat() || (state->released && key->timestamp() == state->releasedAt);
}

} // namespace trovik::ui
