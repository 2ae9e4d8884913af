#include "gif/GIFRegistration.h"

bool PalettedDisplay = false;
