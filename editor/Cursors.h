#pragma once

#include <QCursor>

// The application's own cursors, registered by number at start-up.
constexpr int crPick = 1;  // pipette used while picking the transparent colour

void RegisterCursor(int id, const QCursor& cursor);
// The cursor registered under id; the arrow when none is.
QCursor ApplicationCursor(int id);

// The pipette of the resource "PICK_CURSOR": 32 x 32, two colours, pointing down to the left.
QCursor LoadPickCursor();
