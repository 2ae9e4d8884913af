#include "imaging/VideoImportOptions.h"

#include <algorithm>

namespace {

constexpr int64_t kHundredthsPerSecond = 100;

}  // namespace

int64_t TVideoImportOptions::From(int64_t duration) const { return std::clamp<int64_t>(StartHundredths, 0, duration); }

int64_t TVideoImportOptions::To(int64_t duration) const { return std::clamp<int64_t>(EndHundredths, From(duration), duration); }

int TVideoImportOptions::ScaledHeight(int width, int height) const
{
    if (ScaledWidth <= 0 || width <= 0) {
        return height;
    }
    // Rounded to the nearest row, so that a halved 3-row video keeps 2 rows rather than 1.
    const int64_t rows = (static_cast<int64_t>(height) * ScaledWidth + width / 2) / width;
    return static_cast<int>(std::max<int64_t>(rows, 1));
}

TVideoPicturePicker::TVideoPicturePicker(const TVideoImportOptions& options, int64_t duration)
    : from_(options.From(duration)),
      to_(options.To(duration)),
      stopAt_(options.EndHundredths == TVideoImportOptions::kToTheEnd ? TVideoImportOptions::kToTheEnd : to_),
      rate_(std::max(options.MaxPicturesPerSecond, 0))
{
}

int64_t TVideoPicturePicker::SinceStart(int64_t start) const { return std::clamp<int64_t>(start - from_, 0, Length()); }

int64_t TVideoPicturePicker::SlotOf(int64_t time) const
{
    // Wide: a damaged file can give any time.
    return static_cast<int64_t>(static_cast<__int128>(time) * rate_ / kHundredthsPerSecond);
}

TVideoPicturePicker::TChoice TVideoPicturePicker::Arrive(int64_t start)
{
    if (start >= stopAt_) {
        return TChoice::Stop;
    }
    // The first picture at the stretch's start is the one on show there, as a later one at the
    // same time would merge into it; only a picture after the start shows the one before it was
    // the last to wait.
    if (start < from_ || (start == from_ && !reachedStart_)) {
        reachedStart_ = start == from_;
        return TChoice::Wait;
    }
    // The picture that waited opens the stretch and fills its first slot.
    if (!anyTaken_) {
        anyTaken_ = true;
        lastSlot_ = 0;
    }
    const int64_t time = start - from_;
    if (rate_ > 0) {
        const int64_t slot = SlotOf(time);
        if (slot == lastSlot_) {
            return TChoice::Skip;
        }
        lastSlot_ = slot;
    }
    taken_ = time;
    return TChoice::Take;
}
