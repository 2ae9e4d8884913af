#pragma once

#include <QString>

// The number a text box holds, or fallback when its text is not a signed decimal integer that
// fits 32 bits. Leading blanks are allowed, as people type them.
int StrToIntDef(const QString& text, int fallback);
