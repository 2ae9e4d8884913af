#pragma once

#include "gif/TGIFSubImage.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

class TGIFImage;

// The size of a document written as a GIF file, for the status bar, without coding every frame's
// pixels again after every edit.
//
// Everything but the coded pixels (header, colour tables, extensions, descriptors) is written out
// and counted each time; the coded pixels of a frame are counted once and remembered by what they
// depend on (the pixels themselves, the frame's size, interlacing and colour depth), so an edit of
// a delay or an offset in a long animation costs a walk over the pixels, not a new compression. A
// measurement that has much to code can be spread over several steps.
class TDocumentSizeMeter {
public:
    // Starts measuring the document as it is now, coding at most about pixelBudget pixels; true
    // when the size is known already.
    bool Start(TGIFImage& document, int64_t pixelBudget);
    // Codes more frames of the measurement started last; true when the size is known. The document
    // must not have changed since Start (every change starts a new measurement).
    bool Continue(int64_t pixelBudget);
    bool Done() const { return pending_.empty(); }
    // The size in bytes once Done.
    int64_t Size() const { return size_; }

private:
    // What a frame's coded pixels depend on: a digest of the pixels, width, height, interlacing,
    // colour-table bits and entries, and the document's widest table for frames on the global one.
    using TCodingKey = std::tuple<uint64_t, int, int, bool, int, int, int>;
    struct TPendingFrame {
        TGIFSubImage* Frame;
        TCodingKey Key;
        int64_t OtherBytes;  // everything of the frame but its coded pixels
    };

    uint64_t DigestOf(const TGIFSubImage& frame, std::map<const void*, std::pair<TGIFSubImage::TSharedPixels, uint64_t>>& seen);

    std::map<TCodingKey, int64_t> codedBytes_;
    // The digests of the pixel buffers of the document as measured last, by buffer. Holding a
    // buffer here makes its frame copy it before the next write (the buffers are copied on
    // write), so a buffer in this map never changes and its digest stays true: an edit of one
    // frame of a long animation digests that frame alone.
    std::map<const void*, std::pair<TGIFSubImage::TSharedPixels, uint64_t>> digests_;
    std::vector<TPendingFrame> pending_;
    std::vector<TCodingKey> used_;
    int64_t size_ = 0;
};
