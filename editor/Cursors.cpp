/*
 * Keeps cursors in one map, created on first use and shared program-wide, keyed by number;
 * LoadPickCursor builds the pipette from its SVG resource.
 */
#include "editor/Cursors.h"

#include <QIcon>
#include <QMap>
#include <QPixmap>

namespace {
QMap<int, QCursor>& Registry()
{
    static QMap<int, QCursor> cursors;
    return cursors;
}
}  // namespace

void RegisterCursor(int id, const QCursor& cursor) { Registry().insert(id, cursor); }

QCursor ApplicationCursor(int id) { return Registry().value(id, QCursor(Qt::ArrowCursor)); }

QCursor LoadPickCursor()
{
    // The tip of the pipette sits on the hot spot.
    const QPixmap picture = QIcon(":/cursors/PICK_CURSOR.svg").pixmap(32, 32);
    // A missing or undrawable resource gives a cross instead.
    if (picture.isNull()) {
        return QCursor(Qt::CrossCursor);
    }
    return QCursor(picture, 17, 15);
}
