#include "ui/window_placement.h"

#include <algorithm>

namespace trovik::ui {

namespace {

// Along one axis: back just far enough for the far edge to fit, but never
// before the area's start.
int Fit(int at, int length, int start, int areaLength) {
    return std::max(start, std::min(at, start + areaLength - length));
}

} // namespace

QPoint FitToArea(const QPoint& corner, const QSize& frame, const QRect& area) {
    if (!area.isValid()) return corner;
    return {Fit(corner.x(), frame.width(), area.left(), area.width()),
            Fit(corner.y(), frame.height(), area.top(), area.height())};
}

} // namespace trovik::ui
