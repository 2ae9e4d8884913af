#pragma once

#include "platform/Color.h"

// Background of the frame strip and of every frame panel's margin: one colour for the whole
// program, set from the settings file and by the preferences.
extern TColor ListBgColor;
