#pragma once

#include <cstdint>
#include <limits>

// What part of a video becomes frames, and how: the stretch of time, how many pictures a second
// at most, and the width the pictures are scaled to. The defaults take every picture of the whole
// video at its own size.
struct TVideoImportOptions {
    static constexpr int64_t kToTheEnd = std::numeric_limits<int64_t>::max();

    // The stretch of the video taken, in hundredths of a second from its start. The picture on
    // show at StartHundredths opens the animation.
    int64_t StartHundredths = 0;
    int64_t EndHundredths = kToTheEnd;
    // At most this many pictures a second (0: every picture); the pictures left out lengthen the
    // one kept before them, so the frames still last as long as the stretch taken.
    int MaxPicturesPerSecond = 0;
    // The width the pictures are scaled to, their height following the video's proportions (0:
    // the video's own size).
    int ScaledWidth = 0;

    // The stretch clamped to a video of `duration` hundredths: [From, To), From <= To.
    int64_t From(int64_t duration) const;
    int64_t To(int64_t duration) const;
    // The picture height for ScaledWidth in a video of width x height (at least 1).
    int ScaledHeight(int width, int height) const;
};

// Picks the pictures of a video that become frames, one picture at a time as they are decoded:
// those of the stretch (with the one on show when it starts) and, under a rate cap, the first of
// each 1/N second. Times it gives count from the stretch's start.
class TVideoPicturePicker {
public:
    TVideoPicturePicker(const TVideoImportOptions& options, int64_t duration);

    enum class TChoice {
        Wait,  // before the stretch: the picture may still be the one on show when it starts
        Take,  // a frame starts with it, at TakenStart()
        Skip,  // inside the stretch but left out by the rate cap
        Stop,  // at or past the stretch's end: no later picture is wanted
    };
    // The next picture, starting `start` hundredths into the video (never before the one before).
    TChoice Arrive(int64_t start);
    // The start of the picture Arrive took, from the stretch's start.
    int64_t TakenStart() const { return taken_; }
    // When the stretch ends, from its start.
    int64_t Length() const { return to_ - from_; }
    // Whether a picture starting at `start` is at or past the stretch's start.
    bool Reached(int64_t start) const { return start >= from_; }
    // A time of the video counted from the stretch's start, within the stretch.
    int64_t SinceStart(int64_t start) const;

private:
    // The 1/N-second slot a time falls in.
    int64_t SlotOf(int64_t time) const;

    int64_t from_;
    int64_t to_;
    // Pictures from here on are not wanted: the end asked for. Without one, every picture goes
    // to the frame timer, which merges any past the video's declared end into the last frame.
    int64_t stopAt_;
    int rate_;
    bool reachedStart_ = false;  // a picture starting right at the stretch's start has waited
    bool anyTaken_ = false;
    int64_t lastSlot_ = 0;
    int64_t taken_ = 0;
};
