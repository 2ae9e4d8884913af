#include "editor/TDropMark.h"

#include <QPainter>

namespace {
// Red 128, green 128, blue 255: the strip's own light blue, so the mark reads as part of it.
const QColor MarkColor(128, 128, 255);
// The ticks reach one pixel above and below the line.
constexpr int TickReach = 1;
constexpr int Margin = TickReach + TDropMark::PenWidth;
}  // namespace

TDropMark::TDropMark(QWidget* stripWindow) : QWidget(stripWindow)
{
    setObjectName("DropMark");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void TDropMark::ShowAt(int y)
{
    markY_ = y;
    const int width = parentWidget() != nullptr ? parentWidget()->width() : 0;
    setGeometry(0, y - Margin, width, 2 * Margin + 1);
    raise();
    show();
    update();
}

// From a = (4, y) to b = (width - 4, y): a tick at a, the line from a.x + 2 to b.x - 2, a tick at
// b; a 2-pixel pen covers the row above each point as well.
void TDropMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int y = Margin;
    const int ax = EndInset;
    const int bx = width() - EndInset;
    painter.fillRect(QRect(QPoint(ax - 1, y - TickReach - 1), QPoint(ax, y + TickReach)), MarkColor);
    painter.fillRect(QRect(QPoint(ax + 2, y - 1), QPoint(bx - 2, y)), MarkColor);
    painter.fillRect(QRect(QPoint(bx - 1, y - TickReach - 1), QPoint(bx, y + TickReach)), MarkColor);
}
