#pragma once

#include "platform/Color.h"

#include <QColor>

class QWidget;

// The on-screen colour of a colour value (system colours resolved against the desktop).
QColor ToQColor(TColor color);

// Fills the widget's background with color (the way a panel's Color property does).
void SetBackground(QWidget* widget, const QColor& color);
// The colour of an edit box's face: clWindow for an editable box, clBtnFace for a greyed one.
void SetEditColor(QWidget* edit, TColor color);
