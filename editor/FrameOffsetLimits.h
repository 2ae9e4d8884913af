#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a frame may go when the mouse or the arrow keys move it: inside the animation's screen,
// so that moving a frame never grows the animation by accident (typing a larger Left or Top is
// the way to grow it). A frame that already reaches past an edge may stay where it is, but goes
// no further out; a frame as wide as the screen cannot move sideways at all.
QPoint OffsetWithinScreen(QPoint wanted, const QRect& frame, QSize screen);
