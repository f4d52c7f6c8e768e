#pragma once

// An image of the main window: shows a Picture one screen pixel per picture
// pixel (sharp at any scale factor) and delivers pointer events in the order
// the editor's handlers expect:
//  - a left press captures the pointer: moves then arrive wherever the pointer
//    is, relative to the image; without the capture only moves over the image
//    arrive, with or without a button held;
//  - a left release inside the image gives the click, then the release;
//  - right and middle presses do not capture and give no click; without the
//    capture, presses and releases away from the image are not its own;
//  - the release of a double click's second press gives no click.

#include "core/picture/picture.h"
#include "form/controls.h"

#include <QWidget>

#include <functional>

namespace trovik::ui {

class PictureView : public QWidget {
public:
    PictureView(Picture& picture, QWidget* parent);

    using ButtonHandler = std::function<void(MouseButton, ShiftState, int, int)>;
    using MoveHandler = std::function<void(ShiftState, int, int)>;
    using ClickHandler = std::function<void()>;
    ButtonHandler onPress;
    ButtonHandler onRelease;
    MoveHandler onMove;
    ClickHandler onClick;

    // Repaints what the editor changed in the picture since the last call.
    void showChanges();

    Picture& picture() { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void press(QMouseEvent* event, bool secondOfDoubleClick);
    bool reachesImage(const QMouseEvent* event) const;

    Picture& picture_;
    bool leftCaptured_ = false;
    bool clickOnRelease_ = false;
};

} // namespace trovik::ui
