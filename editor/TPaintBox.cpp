/*
 * Hands the box's painting, clicks and double-clicks to the owner's callbacks; without OnPaint
 * nothing is drawn.
 */
#include "editor/TPaintBox.h"

#include <QMouseEvent>
#include <QPainter>

void TPaintBox::paintEvent(QPaintEvent*)
{
    if (OnPaint) {
        QPainter painter(this);
        OnPaint(this, painter);
    }
}

// A click is a left press released over the box.
void TPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the box cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
        OnClick(this);
    }
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnDblClick) {
        OnDblClick(this);
    }
}
