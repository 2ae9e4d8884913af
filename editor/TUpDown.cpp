/*
 * A pair of arrows that steps an integer position within a range and reports each change through
 * OnClick. A press on an arrow steps once and starts a timer that repeats the step, first after
 * 400 ms and then every 60 ms, while the mouse stays on the pressed arrow. Release or disabling
 * stops it. EmbedUpDown puts the control inside a line edit, and the edit's resize and show
 * events, caught by the control's event filter, keep it flush against the edit's right side.
 */
#include "editor/TUpDown.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {
constexpr int ArrowWidth = 15;
constexpr int FirstRepeatDelay = 400;
constexpr int RepeatInterval = 60;
}

TUpDown::TUpDown(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    connect(&repeatTimer_, &QTimer::timeout, this, &TUpDown::Repeat);
}

void TUpDown::SetRange(int min, int max)
{
    min_ = min;
    // A max below min is raised to min, so the range is never empty, and the position is clamped
    // into it.
    max_ = std::max(min, max);
    SetPosition(position_);
}

void TUpDown::SetPosition(int position)
{
    position_ = std::clamp(position, min_, max_);
}

void TUpDown::Step(TUDBtnType button)
{
    if (!isEnabled()) {
        return;
    }
    // The sum is taken in long long so a large increment cannot overflow int before clamping.
    const long long wanted = static_cast<long long>(position_) +
                             (button == TUDBtnType::btNext ? increment_ : -static_cast<long long>(increment_));
    const int next = static_cast<int>(std::clamp<long long>(wanted, min_, max_));
    // At either end of the range nothing changes and OnClick is not called.
    if (next == position_) {
        return;
    }
    position_ = next;
    if (OnClick) {
        OnClick(button);
    }
}

QSize TUpDown::sizeHint() const { return {ArrowWidth, 20}; }

QRect TUpDown::PartRect(Part part) const
{
    // The upper arrow gets height / 2 rows and the lower the rest: at height 21, 10 and 11.
    const int half = height() / 2;
    if (part == Part::Up) {
        return {0, 0, width(), half};
    }
    return {0, half, width(), height() - half};
}

TUpDown::Part TUpDown::PartAt(const QPoint& point) const
{
    if (!rect().contains(point)) {
        return Part::None;
    }
    return point.y() < height() / 2 ? Part::Up : Part::Down;
}

void TUpDown::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool enabled = isEnabled();

    // A thin divider separates the arrows from the text.
    painter.setPen(QPen(pal.color(QPalette::Mid), 1));
    painter.drawLine(QPointF(0.5, 2), QPointF(0.5, height() - 2));

    for (Part part : {Part::Up, Part::Down}) {
        // Each arrow's area is inset so the two highlights stay apart and clear of the divider.
        const QRect area = PartRect(part).adjusted(2, part == Part::Up ? 1 : 0, -1, part == Part::Up ? 0 : -1);
        if (enabled && (pressed_ == part || hovered_ == part)) {
            QColor fill = pal.color(QPalette::Highlight);
            // A pressed arrow is highlighted more strongly than one merely hovered.
            fill.setAlpha(pressed_ == part ? 90 : 40);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(area, 2, 2);
        }
        const QPointF c = QRectF(area).center();
        const qreal w = 3.5;
        const qreal h = 2.0;
        QPainterPath arrow;
        if (part == Part::Up) {
            // A chevron 7 pixels wide and 2 high around the area's centre, pointing up here and
            // down below.
            arrow.moveTo(c.x() - w, c.y() + h / 2 + 0.5);
            arrow.lineTo(c.x(), c.y() - h + 0.5);
            arrow.lineTo(c.x() + w, c.y() + h / 2 + 0.5);
        } else {
            arrow.moveTo(c.x() - w, c.y() - h / 2 - 0.5);
            arrow.lineTo(c.x(), c.y() + h - 0.5);
            arrow.lineTo(c.x() + w, c.y() - h / 2 - 0.5);
        }
        const QColor ink = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
        painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(arrow);
    }
}

void TUpDown::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // A press outside both arrows starts nothing.
    pressed_ = PartAt(event->position().toPoint());
    if (pressed_ == Part::None) {
        return;
    }
    update();
    Step(pressed_ == Part::Up ? TUDBtnType::btNext : TUDBtnType::btPrev);
    repeatTimer_.start(FirstRepeatDelay);
}

void TUpDown::Repeat()
{
    // While the mouse is off the pressed arrow the timer keeps running but steps nothing; moving
    // back on resumes the stepping.
    if (pressed_ == Part::None || hovered_ != pressed_) {
        return;
    }
    // After the first repeat the timer switches to the faster interval.
    repeatTimer_.setInterval(RepeatInterval);
    Step(pressed_ == Part::Up ? TUDBtnType::btNext : TUDBtnType::btPrev);
}

void TUpDown::mouseReleaseEvent(QMouseEvent*)
{
    pressed_ = Part::None;
    repeatTimer_.stop();
    update();
}

void TUpDown::mouseMoveEvent(QMouseEvent* event)
{
    const Part part = PartAt(event->position().toPoint());
    if (part != hovered_) {
        hovered_ = part;
        update();
    }
}

void TUpDown::leaveEvent(QEvent*)
{
    hovered_ = Part::None;
    update();
}

void TUpDown::changeEvent(QEvent* event)
{
    // Disabling during a press drops the press and stops the repeat.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        pressed_ = Part::None;
        repeatTimer_.stop();
    }
    QWidget::changeEvent(event);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    // Only the parent edit's resizes and shows move the control; the event is passed on, not
    // consumed.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        FollowEdit();
    }
    return QWidget::eventFilter(watched, event);
}

// Inside the edit's frame, flush with its right side.
void TUpDown::FollowEdit()
{
    auto* edit = qobject_cast<QLineEdit*>(parentWidget());
    if (edit == nullptr) {
        return;
    }
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    // At least 1 pixel, so the arrows never cover the edit's border even without a style frame
    // width.
    const int frame = std::max(1, option.lineWidth);
    // An edit 100 x 24 with a 2-pixel frame puts the arrows at (83, 2), 15 x 20.
    setGeometry(edit->width() - frame - ArrowWidth, frame, ArrowWidth, edit->height() - 2 * frame);
}

void EmbedUpDown(TUpDown* upDown, QLineEdit* edit)
{
    upDown->setParent(edit);
    // The filter makes the arrows follow the edit's later resizes and shows.
    edit->installEventFilter(upDown);
    const QMargins margins = edit->textMargins();
    // The right text margin is widened to the arrows' width plus 2 so text never runs under them;
    // the other margins are kept.
    edit->setTextMargins(margins.left(), margins.top(), ArrowWidth + 2, margins.bottom());
    upDown->FollowEdit();
    upDown->show();
}
