/*
 * Passes on only frames ending later than any before; each starts where shown time so far ends.
 */
#include "imaging/ShownScreens.h"

#include "platform/AnimatedPictureReader.h"

#include <algorithm>

bool ShownScreens::Next(const uint32_t*& screen, int64_t& start)
{
    int64_t ends = 0;
    while (reader_.Next(screen, ends)) {
        ++read_;
        const bool last = read_ == reader_.FrameCount();
        // A lone zero-length last frame still shows.
        const bool shown = ends > end_ || (last && shown_ == 0);
        start = end_;
        end_ = std::max(end_, ends);
        if (shown) {
            ++shown_;
            return true;
        }
    }
    return false;
}
