/*
 * Measures a document's GIF size by writing everything but the coded pixels to a stream that only
 * counts bytes. Each frame's coded-pixel byte count is cached under a key made of its pixel
 * digest, dimensions, interlacing and colour table. Start adds up the fixed parts, uses cached
 * pixel counts and queues the frames with none. Continue codes queued frames until the pixel
 * budget is spent, then drops cache entries whose keys the document no longer uses.
 */
#include "editor/TDocumentSizeMeter.h"

#include "gif/TGIFExtension.h"
#include "gif/TGIFHeader.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFLocalColorMap.h"
#include "gif/TGIFSubImage.h"
#include "platform/Stream.h"

#include <algorithm>
#include <set>
#include <cstring>

namespace {

// A stream that only counts what is written to it.
class TCountingStream : public TStream {
public:
    const char* ClassName() const override { return "TCountingStream"; }
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t count) override
    {
        if (count <= 0) {
            return 0;
        }
        position_ += count;
        size_ = std::max(size_, position_);
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        // Seeking before the start clamps the position to 0; seeking past the end only moves the
        // position, and the size grows only when bytes are written there.
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? position_ : size_;
        position_ = std::max<int64_t>(0, base + offset);
        return position_;
    }
    int64_t Size() override { return size_; }

private:
    int64_t position_ = 0;
    int64_t size_ = 0;
};

// A GIF image descriptor is one separator byte, four 16-bit fields and one packed byte; the
// trailer is a single byte.
constexpr int DescriptorBytes = 10;
constexpr int TrailerBytes = 1;

int64_t ExtensionBytes(TGIFSubImage& frame)
{
    TCountingStream counter;
    for (int i = 0; i < frame.ExtensionItems().ItemCount(); ++i) {
        frame.ExtensionItems().ExtensionAt(i)->SaveToStream(counter);
    }
    return counter.Size();
}

int64_t TableBytes(const TGIFSubImage& frame)
{
    TCountingStream counter;
    frame.LocalTable().WriteTable(counter);
    return counter.Size();
}

// A digest of the pixels, eight at a time: this runs over every pixel of the animation after every
// edit, so it must cost far less than coding them.
uint64_t PixelDigest(const TGIFSubImage& frame)
{
    const uint8_t* pixels = frame.PixelBuffer();
    const size_t size = frame.PixelBufferSize();
    // The seed includes the size, so buffers of different lengths start from different values.
    uint64_t digest = 0x9E3779B97F4A7C15ull ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, pixels + i, 8);
        digest = (digest ^ word) * 0xFF51AFD7ED558CCDull;
        digest ^= digest >> 29;
    }
    // Bytes left over after the whole words are mixed in one at a time; a 13-byte buffer gives one
    // word, then 5 single bytes.
    for (; i < size; ++i) {
        digest = (digest ^ pixels[i]) * 0xC4CEB9FE1A85EC53ull;
    }
    return digest ^ (digest >> 32);
}

}  // namespace

uint64_t TDocumentSizeMeter::DigestOf(const TGIFSubImage& frame,
                                      std::map<const void*, std::pair<TGIFSubImage::TSharedPixels, uint64_t>>& seen)
{
    const TGIFSubImage::TSharedPixels& pixels = frame.SharedPixels();
    // A frame with no shared buffer is digested on every call and never cached.
    if (!pixels) {
        return PixelDigest(frame);
    }
    const auto known = digests_.find(pixels.get());
    const uint64_t digest = known != digests_.end() ? known->second.second : PixelDigest(frame);
    // emplace keeps the first entry, so a buffer shared by several frames is stored once.
    seen.emplace(pixels.get(), std::make_pair(pixels, digest));
    return digest;
}

bool TDocumentSizeMeter::Start(TGIFImage& document, int64_t pixelBudget)
{
    pending_.clear();
    used_.clear();
    std::map<const void*, std::pair<TGIFSubImage::TSharedPixels, uint64_t>> seen;

    TCountingStream header;
    document.ScreenHeader().SaveToStream(header);
    size_ = header.Size() + TrailerBytes;

    const int widest = document.MaxBitsPerPixel();
    TGIFImageList& frames = document.FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFSubImage* frame = frames.FrameAt(i);
        const int64_t extensions = ExtensionBytes(*frame);
        // A blank frame has no pixels to code; only its extensions add to the size.
        if (frame->IsBlank()) {
            size_ += extensions;
            continue;
        }
        const TGIFLocalColorMap& table = frame->LocalTable();
        const TCodingKey key{DigestOf(*frame, seen), frame->FrameWidth(), frame->FrameHeight(), frame->IsInterlaced(),
                             table.TableBits(), table.EntryCount(), table.EntryCount() > 0 ? 0 : widest};
        used_.push_back(key);
        // This is subtracted later from the frame's full SaveToStream output, which leaves only
        // the coded-pixel bytes.
        const int64_t other = extensions + DescriptorBytes + TableBytes(*frame);
        const auto known = codedBytes_.find(key);
        if (known != codedBytes_.end()) {
            size_ += other + known->second;
        } else {
            pending_.push_back({frame, key, other});
        }
    }
    // Buffers the document no longer holds are let go.
    digests_ = std::move(seen);
    return Continue(pixelBudget);
}

bool TDocumentSizeMeter::Continue(int64_t pixelBudget)
{
    int64_t coded = 0;
    // The budget is checked before each frame, so one large frame can overshoot it. With a budget
    // of 1000, a 500x500 frame still codes all 250000 pixels in one call. A budget of 0 or less
    // codes nothing.
    while (!pending_.empty() && coded < pixelBudget) {
        const TPendingFrame next = pending_.back();
        pending_.pop_back();
        const auto known = codedBytes_.find(next.Key);
        int64_t bytes = 0;
        // A cache hit spends none of the budget.
        if (known != codedBytes_.end()) {
            bytes = known->second;  // an identical frame was coded meanwhile
        } else {
            TCountingStream counter;
            next.Frame->SaveToStream(counter);
            bytes = counter.Size() - next.OtherBytes;
            codedBytes_[next.Key] = bytes;
            coded += static_cast<int64_t>(next.Frame->FrameWidth()) * next.Frame->FrameHeight();
        }
        size_ += next.OtherBytes + bytes;
    }
    // Pruning waits until the measurement is complete.
    if (!pending_.empty()) {
        return false;
    }
    // Only what the document holds now is worth remembering.
    const std::set<TCodingKey> keep(used_.begin(), used_.end());
    for (auto it = codedBytes_.begin(); it != codedBytes_.end();) {
        it = keep.count(it->first) != 0 ? std::next(it) : codedBytes_.erase(it);
    }
    return true;
}
