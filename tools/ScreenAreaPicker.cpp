/*
 * Lays a still screenshot over the whole screen and turns the user's mouse and keys into a region,
 * a window or a cancel. ToScreen maps widget points to screen pixels and FromScreen maps back,
 * scaling by the ratio between layout.Screen and the widget's size. Press, move and release update
 * pressedAt_, mouseAt_ and dragging_, and each repaint dims everything except the dragged
 * rectangle or the window under the pointer. Every answer goes through Finish, which releases the
 * keyboard, hides the picker, calls the chosen callback and then closes it.
 */
#include "tools/ScreenAreaPicker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The picture is dimmed outside the chosen area so that the area stands out.
const QColor kDimming(0, 0, 0, 110);
const QColor kOutline(255, 64, 64);
constexpr int kOutlineWidth = 2;

}  // namespace

TScreenAreaPicker::TScreenAreaPicker(const QImage& screen, const TScreenLayout& layout, TMode mode)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      screen_(screen), layout_(layout), mode_(mode)
{
    setObjectName("ScreenAreaPicker");
    // Finish's close deletes the picker, so callers must not use it after an answer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Moves arrive without a button held, so in Window mode the outline follows the pointer.
    setMouseTracking(true);
    setCursor(mode == TMode::Region ? Qt::CrossCursor : Qt::PointingHandCursor);
    setGeometry(layout.Screen.X, layout.Screen.Y, layout.Screen.Width, layout.Screen.Height);
}

void TScreenAreaPicker::Start()
{
    show();
    raise();
    activateWindow();
    // Bypassing the window manager also bypasses its keyboard focus: Esc must still arrive.
    grabKeyboard();
}

QPoint TScreenAreaPicker::ToScreen(QPoint point) const
{
    // With a 3840-pixel-wide screen in a 1920-wide widget, x 100 becomes 200; a zero size leaves
    // the point unscaled, and the result is clamped to the screen and offset by its origin.
    const int x = width() > 0 ? point.x() * layout_.Screen.Width / width() : point.x();
    const int y = height() > 0 ? point.y() * layout_.Screen.Height / height() : point.y();
    return {std::clamp(x, 0, std::max(0, layout_.Screen.Width)) + layout_.Screen.X,
            std::clamp(y, 0, std::max(0, layout_.Screen.Height)) + layout_.Screen.Y};
}

QRect TScreenAreaPicker::FromScreen(const TScreenRectangle& area) const
{
    if (layout_.Screen.Width <= 0 || layout_.Screen.Height <= 0) {
        return {};
    }
    // The reverse mapping: screen x 200 gives 100 in the case above; right and bottom are
    // exclusive edges, made inclusive for QRect by the -1.
    const int left = (area.X - layout_.Screen.X) * width() / layout_.Screen.Width;
    const int top = (area.Y - layout_.Screen.Y) * height() / layout_.Screen.Height;
    const int right = (area.X + area.Width - layout_.Screen.X) * width() / layout_.Screen.Width;
    const int bottom = (area.Y + area.Height - layout_.Screen.Y) * height() / layout_.Screen.Height;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

const TScreenWindow* TScreenAreaPicker::WindowAt(QPoint screenPoint) const
{
    // The first match wins, so the topmost of overlapping windows is chosen.
    for (const TScreenWindow& window : layout_.Windows) {
        if (window.Area.Contains(screenPoint.x(), screenPoint.y())) {
            return &window;
        }
    }
    return nullptr;
}

TScreenRectangle TScreenAreaPicker::DraggedRegion() const
{
    const QPoint from = ToScreen(pressedAt_);
    const QPoint to = ToScreen(mouseAt_);
    // Independent of the drag's direction: without scaling, a drag from (300, 200) to (100, 50)
    // gives 100, 50, 200 x 150.
    return {std::min(from.x(), to.x()), std::min(from.y(), to.y()), std::abs(to.x() - from.x()),
            std::abs(to.y() - from.y())};
}

void TScreenAreaPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The screenshot is stretched to the whole widget.
    painter.drawImage(rect(), screen_);
    QRect chosen;
    if (mode_ == TMode::Region && dragging_) {
        chosen = FromScreen(DraggedRegion());
    } else if (mode_ == TMode::Window) {
        if (const TScreenWindow* window = WindowAt(ToScreen(mouseAt_))) {
            chosen = FromScreen(window->Area);
        }
    }
    // With nothing chosen the region is the whole widget, so all of it is dimmed.
    const QRegion dimmed = QRegion(rect()).subtracted(QRegion(chosen));
    painter.setClipRegion(dimmed);
    painter.fillRect(rect(), kDimming);
    painter.setClipping(false);
    if (!chosen.isEmpty()) {
        painter.setPen(QPen(kOutline, kOutlineWidth));
        painter.drawRect(chosen);
    }
}

void TScreenAreaPicker::mousePressEvent(QMouseEvent* event)
{
    // Any other button cancels at once.
    if (event->button() != Qt::LeftButton) {
        Finish(OnCancel);
        return;
    }
    pressedAt_ = mouseAt_ = event->position().toPoint();
    // Only Region mode drags; in Window mode the press just records the position.
    dragging_ = mode_ == TMode::Region;
    update();
}

void TScreenAreaPicker::mouseMoveEvent(QMouseEvent* event)
{
    mouseAt_ = event->position().toPoint();
    update();
}

void TScreenAreaPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    mouseAt_ = event->position().toPoint();
    if (mode_ == TMode::Region) {
        dragging_ = false;
        const TScreenRectangle region = DraggedRegion();
        // A click without a drag chooses nothing: the user may try again.
        if (region.Width > 0 && region.Height > 0 && OnRegion) {
            // OnRegion runs inside Finish, after the hide and before the close.
            Finish([this, region] { OnRegion(region); });
        }
        update();
        return;
    }
    // A release over the bare desktop chooses nothing and the picker stays open; an empty OnWindow
    // still closes it.
    if (const TScreenWindow* window = WindowAt(ToScreen(mouseAt_))) {
        const uint64_t id = window->Id;
        Finish([this, id] {
            if (OnWindow) {
                OnWindow(id);
            }
        });
    }
}

void TScreenAreaPicker::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Finish(OnCancel);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TScreenAreaPicker::Finish(const std::function<void()>& answer)
{
    releaseKeyboard();
    hide();
    // An empty OnCancel still closes the picker.
    if (answer) {
        answer();
    }
    close();
}
