// The "Preview" group: playback, the still picture and the background swatches.

#include "editor/MainFormUnit.h"

#include "editor/TPaintBox.h"
#include "editor/WidgetColors.h"

#include <QAction>
#include <QPainter>
#include <QScrollArea>

void TMainForm::PreviewButtonClick()
{
    // Filled by the preview: play a fresh copy of the document with its loop count.
}

void TMainForm::StopButtonClick()
{
    // Filled by the preview: freeze the frame on screen into the still picture.
}

void TMainForm::SelectPreviewColor(int index)
{
    PreviewColorIndex = index;
    SetBackground(PreviewScrollBox->viewport(), ToQColor(PreviewColors[static_cast<size_t>(index)]));
    // A running preview restarts so that the new colour shows through its transparent pixels.
    if (!PlayAction->isEnabled()) {
        PreviewButtonClick();
    }
}

void TMainForm::BgColorClick(TPaintBox* /*swatch*/)
{
    // Filled by the preview: the clicked swatch becomes the preview background.
}

void TMainForm::BgColorDblClick(TPaintBox* /*swatch*/)
{
    // Filled by the preview: choose a new colour for the swatch, then select it.
}

void TMainForm::BgColorPaint(TPaintBox* swatch, QPainter& painter)
{
    const TColor color = PreviewColors[static_cast<size_t>(swatch->Tag)];
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(ToQColor(color));
    painter.drawRect(0, 0, swatch->width() - 1, swatch->height() - 1);
    if (swatch->Tag == PreviewColorIndex) {
        const QColor mark = color == 0x000000 ? Qt::white : Qt::black;
        const int w = swatch->width() / 2;
        const int h = swatch->height() / 2;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(mark);
        painter.setBrush(mark);
        painter.drawEllipse(QRect(QPoint(w - 3, h - 3), QPoint(w + 2, h + 2)));
    }
}
