#pragma once

// What the desktop knows the editor by: the id of its desktop entry, which
// taskbars and docks match the window with, and its icon.

namespace trovik::ui {

// Gives the application the desktop entry's id and the icon that is built
// into the binary, so that every window it opens carries them. Call once,
// after the application object exists and before any window is shown.
void SetDesktopIdentity();

} // namespace trovik::ui
