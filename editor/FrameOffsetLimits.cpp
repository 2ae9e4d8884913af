/*
 * Clamps each axis of a frame's wanted offset separately by the same rule.
 */
#include "editor/FrameOffsetLimits.h"

#include <algorithm>

namespace {
int WithinScreen(int wanted, int current, int frameSize, int screenSize)
{
    // Screen 100, frame 40 at 70: furthest is 70, so 80 becomes 70 and 50 stays.
    const int furthest = std::max(screenSize - frameSize, current);
    return std::clamp(wanted, 0, std::max(0, furthest));
}
}  // namespace

QPoint OffsetWithinScreen(QPoint wanted, const QRect& frame, QSize screen)
{
    return QPoint(WithinScreen(wanted.x(), frame.left(), frame.width(), screen.width()),
                  WithinScreen(wanted.y(), frame.top(), frame.height(), screen.height()));
}
