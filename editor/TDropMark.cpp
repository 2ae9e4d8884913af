#include "editor/TDropMark.h"

#include "editor/ListBgColor.h"
#include "platform/ui/WidgetColors.h"

#include <QPainter>

#include <cstdlib>

namespace {
int Difference(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}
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

QColor TDropMark::MarkColorOn(const QColor& strip, const QColor& highlight)
{
    if (Difference(strip, highlight) >= MinimumContrast) {
        return highlight;
    }
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return Difference(strip, black) >= Difference(strip, white) ? black : white;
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
    // Drawn over the strip's colour, which the user chooses: the mark must show on any of them.
    const QColor markColor = MarkColorOn(ToQColor(ListBgColor), palette().color(QPalette::Highlight));
    QPainter painter(this);
    const int y = Margin;
    const int ax = EndInset;
    const int bx = width() - EndInset;
    painter.fillRect(QRect(QPoint(ax - 1, y - TickReach - 1), QPoint(ax, y + TickReach)), markColor);
    painter.fillRect(QRect(QPoint(ax + 2, y - 1), QPoint(bx - 2, y)), markColor);
    painter.fillRect(QRect(QPoint(bx - 1, y - TickReach - 1), QPoint(bx, y + TickReach)), markColor);
}
