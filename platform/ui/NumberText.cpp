/*
 * Parses a decimal integer by hand, so that only leading spaces, one sign and digits are accepted
 * and anything else gives the fallback.
 */
#include "platform/ui/NumberText.h"

#include <limits>

int StrToIntDef(const QString& text, int fallback)
{
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' ')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size()) {
        return fallback;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return fallback;
        }
        value = value * 10 + (c.unicode() - '0');
        // The bound is INT_MAX + 1 so that "-2147483648" can still be read, and value stops long
        // before long long could overflow; a positive 2147483648 passes here and is caught after
        // the sign is applied.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) {
            return fallback;
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max()) {
        return fallback;
    }
    return static_cast<int>(value);
}
