#pragma once

// Where the window goes on a screen: at its designed corner when it fits the
// screen's available area (the screen less its panels), otherwise moved the
// least distance that makes it fit, and never above or left of that area
// (a window larger than the area keeps its title bar on screen).

#include <QPoint>
#include <QRect>
#include <QSize>

namespace trovik::ui {

// `corner` and the result are the outer top-left corner of a window whose
// outer size, frame included, is `frame`.
QPoint FitToArea(const QPoint& corner, const QSize& frame, const QRect& area);

} // namespace trovik::ui
