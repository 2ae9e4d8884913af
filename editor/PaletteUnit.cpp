#include "editor/PaletteUnit.h"

#include "platform/ui/WidgetColors.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TGifPalette::TGifPalette(QWidget* owner) : QWidget(owner)
{
    spacing_ = 2;
    cellSize_ = 10;
    columns_ = 8;
    SetSelectedIndex(-1);
    UpdateSize();
}

void TGifPalette::SetColor(TColor color)
{
    color_ = color;
    update();
}

void TGifPalette::SetColumns(int n)
{
    columns_ = n;
    UpdateSize();
}

void TGifPalette::UpdateSize()
{
    const int rows = colorCount_ / columns_ + (colorCount_ % columns_ != 0 ? 1 : 0);
    const int width = cellSize_ * columns_ + (columns_ + 1) * spacing_;
    const int height = rows * cellSize_ + (rows + 1) * spacing_;
    setFixedSize(width, height);
}

TRect TGifPalette::CellRect(int i) const
{
    const int left = spacing_ + (i % columns_) * (cellSize_ + spacing_);
    const int top = spacing_ + (i / columns_) * (cellSize_ + spacing_);
    return TRect{left, top, left + cellSize_, top + cellSize_};
}

void TGifPalette::AppendSwatch(TColor color)
{
    if (colorCount_ >= MaxColors) {
        return;
    }
    ++colorCount_;
    colors_[static_cast<size_t>(colorCount_ - 1)] = color;
    update();
    UpdateSize();
}

void TGifPalette::SetColorCount(int n)
{
    colorCount_ = std::clamp(n, 0, MaxColors);
    update();
}

void TGifPalette::SetSelectedIndex(int i)
{
    selectedIndex_ = i;
    update();
}

// The right and bottom edges count as part of the swatch, so only the gaps select nothing.
int TGifPalette::SwatchAt(QPoint point) const
{
    for (int i = 0; i < colorCount_; ++i) {
        const TRect cell = CellRect(i);
        if (point.x() >= cell.Left && point.x() <= cell.Right && point.y() >= cell.Top && point.y() <= cell.Bottom) {
            return i;
        }
    }
    return -1;
}

void TGifPalette::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(color_));
    const QPen outline(ToQColor(clWindowText), 1);
    for (int i = 0; i < colorCount_; ++i) {
        const TRect cell = CellRect(i);
        // A stroked rectangle covers its size plus the pen: the outline ends one pixel before
        // Right and Bottom.
        painter.setPen(outline);
        painter.setBrush(ToQColor(colors_[static_cast<size_t>(i)]));
        painter.drawRect(QRect(cell.Left, cell.Top, cell.Width() - 1, cell.Height() - 1));
        if (i == selectedIndex_) {
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(cell.Left - 1, cell.Top - 1, cell.Width() + 1, cell.Height() + 1));
        }
    }
}

void TGifPalette::MouseDown(QPoint point)
{
    const int index = SwatchAt(point);
    if (index < 0) {
        return;
    }
    SetSelectedIndex(index);
    if (OnSelect) {
        OnSelect(this, index);
    }
}

// Any button selects; the press is the control's own and goes no further.
void TGifPalette::mousePressEvent(QMouseEvent* event)
{
    MouseDown(event->position().toPoint());
    event->accept();
}

// The second press of a double click selects as well, then the double click is reported.
void TGifPalette::mouseDoubleClickEvent(QMouseEvent* event)
{
    MouseDown(event->position().toPoint());
    event->accept();
    if (OnDblClick) {
        OnDblClick(this);
    }
}
