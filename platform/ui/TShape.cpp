/*
 * Paints a rectangle from the stored colour and brush style, outlined one pixel wide, and reports
 * mouse presses through OnMouseDown; each setter repaints.
 */
#include "platform/ui/TShape.h"

#include "platform/ui/WidgetColors.h"

#include <QMouseEvent>
#include <QPainter>

TShape::TShape(QWidget* parent) : QWidget(parent) {}

void TShape::SetBrushColor(TColor color)
{
    brushColor_ = color;
    update();
}

void TShape::SetBrushStyle(TBrushStyle style)
{
    brushStyle_ = style;
    update();
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Shrunk by one pixel so that the outline's right and bottom edges fall inside the widget.
    const QRect box = rect().adjusted(0, 0, -1, -1);
    // A disabled shape is outlined in the shadow colour instead of the text colour.
    painter.setPen(QPen(ToQColor(isEnabled() ? clWindowText : clBtnShadow), 1));
    if (brushStyle_ == TBrushStyle::bsSolid) {
        painter.setBrush(ToQColor(brushColor_));
    } else {
        painter.setBrush(QBrush(ToQColor(brushColor_), Qt::DiagCrossPattern));
    }
    painter.drawRect(box);
}

void TShape::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown) {
        OnMouseDown(event->button(), event->position().toPoint());
    }
}
