/*
 * Converts colour values to Qt colours and applies them by editing a copy of each widget's
 * palette, then setting that copy back on the widget.
 */
#include "platform/ui/WidgetColors.h"

#include <QPalette>
#include <QWidget>

QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

void SetBackground(QWidget* widget, const QColor& color)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, color);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

void SetEditColor(QWidget* edit, TColor color)
{
    QPalette pal = edit->palette();
    const QColor face = ToQColor(color);
    // All three groups get the same face, so the box keeps its colour when its window loses focus
    // or the box is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, face);
    }
    edit->setPalette(pal);
}
