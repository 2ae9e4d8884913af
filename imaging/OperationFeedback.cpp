/*
 * Turns done-of-total steps into a percentage for the optional Progress callback, throwing EAbort
 * on cancel, and forwards warnings when Warning is set.
 */
#include "imaging/OperationFeedback.h"

#include "platform/Exceptions.h"

#include <algorithm>

void OperationFeedback::Report(long long done, long long total) const
{
    if (!Progress) {
        return;
    }
    // Integer division truncates (3 of 8 gives 37); a total of zero or less reports 100.
    const long long percent = total > 0 ? std::clamp(done * 100 / total, 0LL, 100LL) : 100;
    if (!Progress(static_cast<int>(percent))) {
        throw EAbort();
    }
}

void OperationFeedback::Warn(const std::string& message) const
{
    if (Warning) {
        Warning(message);
    }
}
