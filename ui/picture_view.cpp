#include "ui/picture_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <optional>

namespace trovik::ui {

namespace {

// A screen reader presents an image as a picture, not as a bare widget.
QAccessibleInterface* AccessiblePicture(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<PictureView*>(object))
        return new QAccessibleWidget(view, QAccessible::Graphic);
    return nullptr;
}

std::optional<MouseButton> ToButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return std::nullopt;
    }
}

ShiftState ToShift(const QMouseEvent* event) {
    const auto keys = event->modifiers();
    const auto buttons = event->buttons();
    return {keys.testFlag(Qt::ShiftModifier),   keys.testFlag(Qt::AltModifier),
            keys.testFlag(Qt::ControlModifier), buttons.testFlag(Qt::LeftButton),
            buttons.testFlag(Qt::RightButton),  buttons.testFlag(Qt::MiddleButton)};
}

// Picture pixels, rounded down so that positions left of or above the image are negative.
int PixelX(const QMouseEvent* event) {
    return static_cast<int>(std::floor(event->position().x()));
}
int PixelY(const QMouseEvent* event) {
    return static_cast<int>(std::floor(event->position().y()));
}

} // namespace

PictureView::PictureView(Picture& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
    static const bool accessible = (QAccessible::installFactory(AccessiblePicture), true);
    (void)accessible;
    setFixedSize(picture.width(), picture.height());
    setMouseTracking(true);
    setAttribute(Qt::WA_StaticContents);
}

void PictureView::showChanges() {
    const Rect changed = picture_.takeChanged();
    if (changed.isEmpty()) return;
    update(QRect(static_cast<int>(changed.left), static_cast<int>(changed.top),
                 static_cast<int>(changed.width()), static_cast<int>(changed.height())));
}

void PictureView::paintEvent(QPaintEvent* event) {
    // Until the editor first draws on it, the image shows nothing of its own.
    if (!picture_.exists()) return;
    const QImage image(reinterpret_cast<const uchar*>(picture_.pixels().data()), picture_.width(),
                       picture_.height(), picture_.width() * 4, QImage::Format_RGB32);
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area, image, area);
}

// Without the capture of a left press, a press or release away from the image
// is not the image's, though the toolkit sends it here while any button
// pressed on the image is held.
bool PictureView::reachesImage(const QMouseEvent* event) const {
    return leftCaptured_ || rect().contains(PixelX(event), PixelY(event));
}

void PictureView::press(QMouseEvent* event, bool secondOfDoubleClick) {
    const auto button = ToButton(event->button());
    if (!button || !reachesImage(event)) return;
    if (*button == MouseButton::Left) {
        leftCaptured_ = true;
        clickOnRelease_ = !secondOfDoubleClick;
    }
    if (onPress) onPress(*button, ToShift(event), PixelX(event), PixelY(event));
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    press(event, false);
}

void PictureView::mouseDoubleClickEvent(QMouseEvent* event) {
    press(event, true);
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    if (reachesImage(event) && onMove) onMove(ToShift(event), PixelX(event), PixelY(event));
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
    const auto button = ToButton(event->button());
    if (!button || !reachesImage(event)) return;
    if (*button == MouseButton::Left) {
        const bool click =
            leftCaptured_ && clickOnRelease_ && rect().contains(PixelX(event), PixelY(event));
        leftCaptured_ = false;
        clickOnRelease_ = false;
        if (click && onClick) onClick();
    }
    if (onRelease) onRelease(*button, ToShift(event), PixelX(event), PixelY(event));
}

} // namespace trovik::ui
