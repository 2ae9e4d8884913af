#include "gif/TLZWDecoder.h"

#include "gif/GIFException.h"
#include "gif/GIFStreamHelpers.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFSubImage.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>

namespace {

// Interlaced images store rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, 5, ...
int NextInterlacedRow(int row, int height, int& pass, int& step)
{
    row += step;
    while (row >= height) {
        if (pass > 0) {
            step /= 2;
        }
        ++pass;
        row = step / 2;
        if (step == 0) {
            return height;  // all passes done (only reached after the last row)
        }
    }
    return row;
}

}  // namespace

TLZWDecoder::TLZWDecoder(TStream& stream, TGIFSubImage& frame) : stream_(stream), frame_(frame) {}

void TLZWDecoder::Warn(const char* message)
{
    frame_.ReportWarning(1, message);
}

int TLZWDecoder::ReadCode()
{
    if (firstCall_) {
        // Some encoders do not start with a clear code; behave as if they had.
        firstCall_ = false;
        return clearCode_;
    }
    int end = bitPosition_ + codeSize_;
    if (bitLimit_ <= end) {
        if (dataDone_) {
            if (bitPosition_ >= bitLimit_) {
                Warn("Decoder bit buffer under-run");
            }
            return -1;
        }
        bits_[0] = bits_[static_cast<size_t>(byteCount_ - 2)];
        bits_[1] = bits_[static_cast<size_t>(byteCount_ - 1)];
        int length = ReadByteOrEnd(stream_);
        if (length < 0) {
            return -1;
        }
        if (length == 0) {
            terminatorSeen_ = true;
            dataDone_ = true;
        } else {
            const int64_t got = stream_.Read(bits_.data() + 2, length);
            if (got < length) {
                // A cut-off file: use what is there.
                Warn("Premature end of data");
                length = static_cast<int>(std::max<int64_t>(got, 0));
            }
        }
        byteCount_ = length + 2;
        bitPosition_ = bitPosition_ - bitLimit_ + 16;
        bitLimit_ = 8 * byteCount_;
        end = bitPosition_ + codeSize_;
    }
    uint32_t value;
    std::memcpy(&value, bits_.data() + (bitPosition_ >> 3), sizeof value);
    const int code = static_cast<int>((value >> (bitPosition_ & 7)) & ((1u << codeSize_) - 1));
    bitPosition_ = end;
    return code;
}

void TLZWDecoder::ResetTable()
{
    for (int i = 0; i < TableSize; ++i) {
        prefix_[static_cast<size_t>(i)] = 0;
        suffix_[static_cast<size_t>(i)] = i < clearCode_ ? static_cast<uint8_t>(i) : 0;
    }
    codeSize_ = minCodeSize_ + 1;
    codeLimit_ = 2 * clearCode_;
    nextCode_ = clearCode_ + 2;
    stackTop_ = 0;
}

void TLZWDecoder::SkipRemainingData()
{
    if (!terminatorSeen_) {
        SkipSubBlocks(stream_);
    }
}

// Pushes the pixels of the next string onto the stack (last pixel first). Returns -1 at the end
// of the data and -2 at an end code.
int TLZWDecoder::NextCode()
{
    int code = ReadCode();
    if (code < 0) {
        return code;
    }
    if (code == clearCode_) {
        ResetTable();
        do {
            code = ReadCode();
        } while (code == clearCode_);
        firstPixel_ = code;
        previousCode_ = code;
        if (code < 0) {
            return code;
        }
        stack_[static_cast<size_t>(stackTop_++)] = static_cast<uint8_t>(code);
        return 0;
    }
    if (code == endCode_) {
        SkipRemainingData();
        return -2;
    }

    const int incoming = code;
    uint8_t* const stack = stack_.data();
    int top = stackTop_;
    if (code >= nextCode_) {
        // The code being defined right now: the previous string plus its own first pixel.
        stack[top++] = static_cast<uint8_t>(firstPixel_);
        code = previousCode_;
    }
    while (code >= clearCode_) {
        stack[top++] = suffix_[static_cast<size_t>(code)];
        const int prefix = prefix_[static_cast<size_t>(code)];
        // Damaged data can make entries refer back to themselves, directly or through others; no
        // real string is longer than the table.
        if (prefix == code || top > MaxStringLength) {
            throw GIFException("Circular decoder table entry");
        }
        code = prefix;
    }
    firstPixel_ = suffix_[static_cast<size_t>(code)];
    stack[top++] = static_cast<uint8_t>(firstPixel_);
    stackTop_ = top;

    if (nextCode_ < TableSize) {
        prefix_[static_cast<size_t>(nextCode_)] = static_cast<uint16_t>(previousCode_);
        suffix_[static_cast<size_t>(nextCode_)] = static_cast<uint8_t>(firstPixel_);
        ++nextCode_;
        if (nextCode_ >= codeLimit_ && codeLimit_ < TableSize) {
            codeLimit_ *= 2;
            ++codeSize_;
        }
    }
    previousCode_ = incoming;
    return 0;
}

bool TLZWDecoder::FillRows(uint8_t* pixels, int width, int height, bool interlaced, int& rowsDone, int& pixelsInRow)
{
    int row = 0;
    int pass = 0;
    int step = 8;
    for (rowsDone = 0; rowsDone < height; ++rowsDone) {
        uint8_t* out = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (pixelsInRow = 0; pixelsInRow < width;) {
            if (stackTop_ == 0 && NextCode() < 0) {
                return false;
            }
            const int take = std::min(stackTop_, width - pixelsInRow);
            const uint8_t* from = stack_.data() + stackTop_;
            for (int i = 0; i < take; ++i) {
                out[pixelsInRow + i] = *--from;
            }
            stackTop_ -= take;
            pixelsInRow += take;
        }
        row = interlaced ? NextInterlacedRow(row, height, pass, step) : row + 1;
    }
    pixelsInRow = 0;
    return true;
}

void TLZWDecoder::Decode()
{
    const int width = frame_.FrameWidth();
    const int height = frame_.FrameHeight();
    const bool interlaced = frame_.IsInterlaced();
    frame_.AllocatePixels();
    uint8_t* pixels = frame_.PixelBuffer();

    // Pixels the data never reaches keep the transparent colour, so a cut-off frame shows what is
    // behind it instead of a block of colour 0.
    uint8_t fill = 0;
    if (frame_.HasTransparency() && frame_.ControlExtension() != nullptr) {
        fill = static_cast<uint8_t>(frame_.ControlExtension()->TransparentColorIndex());
    }
    if (fill != 0 && pixels != nullptr) {
        std::memset(pixels, fill, frame_.PixelBufferSize());
    }

    const int m = ReadByteOrEnd(stream_);
    if (m < 0) {
        return;
    }
    if (m > 11) {
        // Codes are at most 12 bits wide, so the table cannot hold the roots of a larger size.
        throw GIFException("Invalid LZW minimum code size");
    }
    minCodeSize_ = m;
    clearCode_ = 1 << m;
    endCode_ = clearCode_ + 1;
    ResetTable();

    int rowsDone = 0;
    int pixelsInRow = 0;
    if (pixels == nullptr || FillRows(pixels, width, height, interlaced, rowsDone, pixelsInRow)) {
        // One more pixel is asked for, so that an end code right after the last pixel is seen and
        // the rest of the image data skipped. Pixels left over from the last string end it too.
        if (stackTop_ == 0) {
            NextCode();
        }
    }
}
