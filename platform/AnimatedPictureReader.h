#pragma once

#include <cstdint>

// The screens of an animated picture file as its players show them, one after another: each
// frame composed onto the canvas as the format says, with the time it ends. The file's bytes
// must outlive the reader. Readers check whatever a file declares before they take memory for it
// (claimed from the memory budget, EOutOfMemory beyond it) and refuse damaged or cut-off files
// with EInvalidGraphic saying why.
class TAnimatedPictureReader {
public:
    virtual ~TAnimatedPictureReader() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Frames the file declares (the screens Next gives).
    virtual int FrameCount() const = 0;
    // Passes the file asks for, 0 for ever.
    virtual int PlayCount() const = 0;
    // How long one pass lasts in milliseconds, as the file states its frames' times: when the
    // last screen ends.
    virtual int64_t LengthMilliseconds() const = 0;

    // The next screen: Width × Height 0xAARRGGBB words (alpha not premultiplied), valid until the
    // next call, and the time it ends in milliseconds from the start. False after the last.
    virtual bool Next(const uint32_t*& screen, int64_t& endMilliseconds) = 0;
};
