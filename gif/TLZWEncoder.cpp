#include "gif/TLZWEncoder.h"

#include "gif/GIFException.h"
#include "gif/TFullTableChoice.h"
#include "gif/TGIFWriter.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int MaxCodeSize = 12;
}  // namespace

// --- THashTable ----------------------------------------------------------------------------

void THashTable::ClearTableKeys()
{
    std::memset(slots_.data(), 0xFF, sizeof slots_);
}

void THashTable::InsertKey(uint32_t key, int code)
{
    int slot = Hash(key);
    while ((slots_[static_cast<size_t>(slot)] >> 12) != EmptyKey) {
        slot = NextSlot(slot);
    }
    slots_[static_cast<size_t>(slot)] = (key << 12) | (static_cast<uint32_t>(code) & 0xFFF);
}

// --- TGIFEncoder ---------------------------------------------------------------------------

TGIFEncoder::TGIFEncoder() = default;
TGIFEncoder::~TGIFEncoder() = default;

void TGIFEncoder::EncodeImage(TStream& stream, int bitsPerPixel, int width, int height, bool interlaced,
                              const uint8_t* pixels, int limit)
{
    pixelValueLimit_ = limit;
    // The format cannot describe a minimum code size below 2.
    minCodeSize_ = bitsPerPixel < 2 ? 2 : bitsPerPixel;
    outputStream_ = &stream;
    areaWidth_ = width;
    areaHeight_ = height;
    interlaced_ = interlaced;
    pixelData_ = pixels;

    const uint8_t minCodeSize = static_cast<uint8_t>(minCodeSize_);
    stream.WriteBuffer(&minCodeSize, 1);

    initialCodeSize_ = codeSize_ = minCodeSize_ + 1;
    codeSizeLimit_ = CodeMask(codeSize_);
    clearCode_ = 1 << minCodeSize_;
    endCode_ = clearCode_ + 1;
    firstFreeCode_ = clearCode_ + 2;
    bitAccumulator_ = 0;
    bitCount_ = 0;
    pixelPointer_ = pixels;
    pixelsLeft_ = interlaced ? width : static_cast<int64_t>(width) * height;
    currentRow_ = 0;
    currentPass_ = 0;

    blockWriter_ = std::make_unique<TGIFWriter>(stream);
    try {
        if (pixels != nullptr && height > 0 && width > 0) {
            EncodePixels();
        }
        EmitCode(endCode_);
    } catch (...) {
        // What was encoded stays in the stream, without a block terminator.
        try {
            if (blockWriter_->OutputPending()) {
                blockWriter_->FlushSubBlock();
            }
        } catch (...) {
        }
        blockWriter_.reset();
        throw;
    }
    // Only a partly filled sub-block is pending; flushing an empty one would write a terminator.
    if (blockWriter_->OutputPending()) {
        blockWriter_->FlushSubBlock();
    }
    blockWriter_.reset();
    const uint8_t terminator = 0;
    stream.WriteBuffer(&terminator, 1);
}

void TGIFEncoder::EmitCode(int code)
{
    if (bitCount_ > 0) {
        bitAccumulator_ = (static_cast<uint32_t>(code) << bitCount_) | (bitAccumulator_ & static_cast<uint32_t>(CodeMask(bitCount_)));
    } else {
        bitAccumulator_ = static_cast<uint32_t>(code);
    }
    bitCount_ += codeSize_;
    while (bitCount_ >= 8) {
        blockWriter_->WriteOneByte(static_cast<uint8_t>(bitAccumulator_ & 0xFF));
        bitAccumulator_ >>= 8;
        bitCount_ -= 8;
    }
    if (code == endCode_) {
        // The last partial byte goes out with its spare high bits 0.
        while (bitCount_ > 0) {
            blockWriter_->WriteOneByte(static_cast<uint8_t>(bitAccumulator_ & 0xFF));
            bitAccumulator_ >>= 8;
            bitCount_ -= 8;
        }
    }
}

void TGIFEncoder::EmitClearCode()
{
    justCleared_ = true;
    EmitCode(clearCode_);
}

bool TGIFEncoder::AdvancePixel()
{
    if (--pixelsLeft_ > 0) {
        return true;
    }
    if (!interlaced_) {
        return false;
    }
    pixelsLeft_ = areaWidth_;
    currentRow_ += currentPass_ < 2 ? 8 : currentPass_ == 2 ? 4 : 2;
    while (currentRow_ >= areaHeight_ && currentPass_ < 3) {
        ++currentPass_;
        static constexpr int FirstRowOfPass[4] = {0, 4, 2, 1};
        currentRow_ = FirstRowOfPass[currentPass_];
    }
    if (currentRow_ >= areaHeight_) {
        return false;
    }
    pixelPointer_ = pixelData_ + static_cast<size_t>(currentRow_) * static_cast<size_t>(areaWidth_);
    return true;
}

int TGIFEncoder::TakePixel()
{
    const int pixel = *pixelPointer_++;
    if (pixel >= pixelValueLimit_) {
        throw GIFException("Color not in color table");
    }
    return pixel;
}

// --- TLZWEncoder ---------------------------------------------------------------------------

TLZWEncoder::TLZWEncoder() = default;
TLZWEncoder::~TLZWEncoder() = default;

void TLZWEncoder::EmitCode(int code)
{
    TGIFEncoder::EmitCode(code);
    if (nextFreeCode_ > codeSizeLimit_ || justCleared_) {
        if (justCleared_) {
            // The clear code itself went out in the old width; the width falls back after it.
            codeSize_ = initialCodeSize_;
            codeSizeLimit_ = CodeMask(codeSize_);
            justCleared_ = false;
        } else {
            ++codeSize_;
            codeSizeLimit_ = codeSize_ == MaxCodeSize ? MaxCode + 1 : CodeMask(codeSize_);
        }
    }
}

void TLZWEncoder::EmitClearCode()
{
    TGIFEncoder::EmitClearCode();
    codeTable_->ClearTableKeys();
    nextFreeCode_ = clearCode_ + 2;
}

bool TLZWEncoder::ClearsFullTable(const uint8_t* at, const uint8_t* runEnd, const uint8_t*& resume)
{
    if (interlaced_) {
        return true;
    }
    if (at < nextChoice_) {
        return false;
    }
    if (!fullTableChoice_) {
        fullTableChoice_ = std::make_unique<TFullTableChoice>();
    }
    const int64_t ahead = std::min<int64_t>(TFullTableChoice::PixelsAhead, runEnd - at);
    if (fullTableChoice_->NewTablePays(*codeTable_, at, ahead, minCodeSize_)) {
        // The new table, once full, is weighed at once.
        nextChoice_ = nullptr;
        return true;
    }
    nextChoice_ = at + ahead;
    // The weighing found the strings the table codes; coding them again would find the same. The
    // pixels passed over are checked against the table as the coding loop checks them (it throws
    // at the first one beyond it).
    const int64_t open = fullTableChoice_->OpenStringStart();
    const int limit = pixelValueLimit_;
    if (std::all_of(at, at + open, [limit](uint8_t pixel) { return pixel < limit; })) {
        for (const uint16_t code : fullTableChoice_->FullTableCodes()) {
            EmitCode(code);
        }
        resume = at + open;
    }
    return false;
}

void TLZWEncoder::EncodePixels()
{
    codeTable_ = std::make_unique<THashTable>();
    THashTable& table = *codeTable_;
    nextChoice_ = nullptr;
    EmitClearCode();
    int prefix = TakePixel();
    const int limit = pixelValueLimit_;
    // The pixels go by runs that end where AdvancePixel changes rows (interlaced) or stops; within
    // a run every step of the walk only moves on by one, so the loop keeps its state in locals.
    int64_t run = pixelsLeft_ - 1;
    for (;;) {
        const uint8_t* p = pixelPointer_;
        const uint8_t* const end = p + run;
        while (p < end) {
            const int pixel = *p++;
            if (pixel >= limit) {
                pixelPointer_ = p;
                throw GIFException("Color not in color table");
            }
            const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | static_cast<uint32_t>(pixel);
            const int code = table.LookupKey(key);
            if (code >= 0) {
                prefix = code;
                continue;
            }
            EmitCode(prefix);
            prefix = pixel;
            if (nextFreeCode_ < CodeCount) {
                table.InsertKey(key, nextFreeCode_);
                ++nextFreeCode_;
            } else {
                const uint8_t* resume = nullptr;
                if (ClearsFullTable(p - 1, end, resume)) {
                    EmitClearCode();
                } else if (resume != nullptr) {
                    prefix = *resume;
                    p = resume + 1;
                }
            }
        }
        pixelPointer_ = end;
        pixelsLeft_ = 1;
        if (!AdvancePixel()) {
            break;
        }
        run = pixelsLeft_;
    }
    EmitCode(prefix);
    codeTable_.reset();
}
