#pragma once

#include <cstdint>

class TAnimatedPictureReader;

// The screens of an animated picture that players show, each with the millisecond it starts: a
// screen the file shows for no time at all is left out, as players never show it, unless it is
// the last and nothing else shows (then it plays as a GIF delay of 0 does, ShortestMilliseconds).
class ShownScreens {
public:
    static constexpr int64_t ShortestMilliseconds = 100;

    // The reader must outlive this object.
    explicit ShownScreens(TAnimatedPictureReader& reader) : reader_(reader) {}

    // The next shown screen (valid until the next call) and its start; false after the last.
    bool Next(const uint32_t*& screen, int64_t& start);
    // After the last: how many screens were read, and when the last shown one ends.
    int Read() const { return read_; }
    int Shown() const { return shown_; }
    int64_t End() const { return end_ > 0 ? end_ : ShortestMilliseconds; }

private:
    TAnimatedPictureReader& reader_;
    int read_ = 0;
    int shown_ = 0;
    int64_t end_ = 0;
};
