/*
 * Defines the shared strip background colour; LoadSettings replaces its starting value.
 */
#include "editor/ListBgColor.h"

TColor ListBgColor = 0xFF8080;
