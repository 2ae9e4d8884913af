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

// While codes are k bits wide the table holds fewer than 2^k entries, and each entry's string is
// one pixel longer than the one it extends, so a k-bit code yields at most 2^k + 1 pixels (the
// string being defined included), and no code more than MaxStringLength: per bit read, 12-bit
// codes yield the most. Damaged tables do not yield more (a longer walk is a circular table and
// fails). Two strings more for the clear code assumed before the data and a code cut at its end.
uint64_t TLZWDecoder::MostPixelsFrom(uint64_t dataBytes)
{
    return dataBytes * 8 * MaxStringLength / MaxCodeBits + 2 * MaxStringLength;
}

uint64_t TLZWDecoder::MostPixelsAhead(TStream& stream)
{
    const int64_t start = stream.Position();
    if (ReadByteOrEnd(stream) < 0) {
        return 0;
    }
    const uint64_t dataBytes = MeasureSubBlocks(stream);
    stream.SetPosition(start);
    return MostPixelsFrom(dataBytes);
}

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
    // Sub-blocks may be shorter than a code (1-byte blocks are legal), so one refill is not always
    // enough: keep adding sub-blocks until the whole code is buffered.
    while (end > bitLimit_) {
        if (dataDone_) {
            // Only the padding bits of the last byte may be left; with none at all the data ran out.
            if (bitPosition_ >= bitLimit_) {
                Warn("Decoder bit buffer under-run");
            }
            return -1;
        }
        if (!RefillBits()) {
            return -1;
        }
        end = bitPosition_ + codeSize_;
    }
    uint32_t value;
    std::memcpy(&value, bits_.data() + (bitPosition_ >> 3), sizeof value);
    const int code = static_cast<int>((value >> (bitPosition_ & 7)) & ((1u << codeSize_) - 1));
    bitPosition_ = end;
    return code;
}

// Moves the last two buffered bytes to the front (a code is at most 12 bits, so the bits not yet
// read are always among them) and appends the next sub-block. False when the stream has ended
// where a length byte belongs.
bool TLZWDecoder::RefillBits()
{
    bits_[0] = bits_[static_cast<size_t>(byteCount_ - 2)];
    bits_[1] = bits_[static_cast<size_t>(byteCount_ - 1)];
    int length = ReadByteOrEnd(stream_);
    if (length < 0) {
        return false;
    }
    if (length == 0) {
        terminatorSeen_ = true;
        dataDone_ = true;
    } else {
        const int64_t got = stream_.Read(bits_.data() + CarriedBytes, length);
        if (got < length) {
            // A cut-off file: use what is there.
            Warn("Premature end of data");
            length = static_cast<int>(std::max<int64_t>(got, 0));
        }
    }
    byteCount_ = length + CarriedBytes;
    bitPosition_ = bitPosition_ - bitLimit_ + 8 * CarriedBytes;
    bitLimit_ = 8 * byteCount_;
    return true;
}

void TLZWDecoder::ResetTable()
{
    std::fill(prefix_.begin(), prefix_.end(), uint16_t{0});
    std::fill(suffix_.begin(), suffix_.end(), uint8_t{0});
    std::fill(length_.begin(), length_.end(), uint16_t{0});
    for (int i = 0; i < clearCode_; ++i) {
        suffix_[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        length_[static_cast<size_t>(i)] = 1;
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
    return DecodeCode(ReadCode());
}

int TLZWDecoder::DecodeCode(int code)
{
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
    AddEntry(incoming);
    return 0;
}

void TLZWDecoder::AddEntry(int incoming)
{
    if (nextCode_ < TableSize) {
        const size_t entry = static_cast<size_t>(nextCode_);
        prefix_[entry] = static_cast<uint16_t>(previousCode_);
        suffix_[entry] = static_cast<uint8_t>(firstPixel_);
        const int previousLength = length_[static_cast<size_t>(previousCode_)];
        length_[entry] = static_cast<uint16_t>(previousLength != 0 && previousLength < TableSize ? previousLength + 1 : 0);
        // The new string is the previous one as it was just written, plus the pixel after it.
        position_[entry] = lastStart_;
        ++nextCode_;
        if (nextCode_ >= codeLimit_ && codeLimit_ < TableSize) {
            codeLimit_ *= 2;
            ++codeSize_;
        }
    }
    previousCode_ = incoming;
}

// Writes the string of code straight into out when its recorded length says it fits in room.
// Returns the pixels written, or 0 when the stack has to do it. Lengths are only a guide: a walk
// that does not end at a root after exactly that many steps (which damaged data can cause) is
// undone and left to the stack, so the result is always the stack's.
int TLZWDecoder::WriteDirect(int code, uint8_t* out, int room)
{
    const bool beingDefined = code >= nextCode_;
    const int start = beingDefined ? previousCode_ : code;
    const int startLength = length_[static_cast<size_t>(start)];
    const int length = beingDefined && startLength != 0 ? startLength + 1 : beingDefined ? 0 : startLength;
    if (length == 0 || length > room) {
        return 0;
    }
    const uint16_t* const prefix = prefix_.data();
    const uint8_t* const suffix = suffix_.data();
    const int clear = clearCode_;
    uint8_t* q = out + startLength - 1;
    if (beingDefined) {
        out[length - 1] = static_cast<uint8_t>(firstPixel_);
    }
    int c = start;
    while (q > out && c >= clear) {
        *q-- = suffix[c];
        c = prefix[c];
    }
    if (q != out || c >= clear) {
        std::memset(out, fill_, static_cast<size_t>(length));
        return 0;
    }
    *out = suffix[c];
    firstPixel_ = suffix[c];
    AddEntry(code);
    return length;
}

bool TLZWDecoder::FillRows(uint8_t* pixels, int width, int height, bool interlaced)
{
    if (!interlaced) {
        return FillContiguous(pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    if (fill_ != 0) {
        std::memset(pixels, fill_, static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    int row = 0;
    int pass = 0;
    int step = 8;
    for (int run = 0; run < height; ++run) {
        uint8_t* out = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        int room = width;
        while (room > 0) {
            if (stackTop_ > 0) {
                const int take = std::min(stackTop_, room);
                const uint8_t* from = stack_.data() + stackTop_;
                for (int i = 0; i < take; ++i) {
                    out[i] = *--from;
                }
                stackTop_ -= take;
                out += take;
                room -= take;
                continue;
            }
            const int code = ReadCode();
            if (code < 0) {
                return false;
            }
            if (code != clearCode_ && code != endCode_) {
                const int written = WriteDirect(code, out, room);
                if (written > 0) {
                    out += written;
                    room -= written;
                    continue;
                }
            }
            if (DecodeCode(code) < 0) {
                return false;
            }
        }
        row = NextInterlacedRow(row, height, pass, step);
    }
    return true;
}

namespace {

// Copies count bytes forward in 8-byte pieces; may write up to 7 bytes past count (the caller
// leaves that much room). The source ends where the copy starts or earlier, so each piece reads
// bytes that are already final.
inline void CopyForward(uint8_t* to, const uint8_t* from, int count)
{
    for (int i = 0; i < count; i += 8) {
        uint64_t piece;
        std::memcpy(&piece, from + i, 8);
        std::memcpy(to + i, &piece, 8);
    }
}

}  // namespace

// Rows that follow each other in the buffer: every string lands right after the one before, so a
// table entry's string can be copied from where it was written last instead of walking the table.
bool TLZWDecoder::FillContiguous(uint8_t* pixels, size_t total)
{
    size_t at = 0;
    const auto stop = [&] {
        // Pixels the data did not reach keep the fill value (bytes past the last string may hold
        // the spill of an 8-byte copy).
        std::memset(pixels + at, fill_, total - at);
        return false;
    };
    while (at < total) {
        if (stackTop_ > 0) {
            const size_t take = std::min(static_cast<size_t>(stackTop_), total - at);
            const uint8_t* from = stack_.data() + stackTop_;
            for (size_t i = 0; i < take; ++i) {
                pixels[at + i] = *--from;
            }
            stackTop_ -= static_cast<int>(take);
            at += take;
            continue;
        }
        const int code = ReadCode();
        if (code < 0) {
            return stop();
        }
        if (code != clearCode_ && code != endCode_) {
            const bool beingDefined = code >= nextCode_;
            const int source = beingDefined ? previousCode_ : code;
            const int sourceLength = length_[static_cast<size_t>(source)];
            const size_t length = static_cast<size_t>(sourceLength) + (beingDefined ? 1 : 0);
            // Lengths are only known for strings built from strings written before; damaged data
            // that refers to codes not yet defined goes through the table walk below.
            if (sourceLength != 0 && at + length + 8 <= total) {
                uint8_t* out = pixels + at;
                if (beingDefined) {
                    CopyForward(out, pixels + lastStart_, sourceLength);
                    out[sourceLength] = static_cast<uint8_t>(firstPixel_);
                } else if (sourceLength == 1) {
                    *out = suffix_[static_cast<size_t>(code)];
                } else {
                    CopyForward(out, pixels + position_[static_cast<size_t>(code)], sourceLength);
                }
                firstPixel_ = *out;
                AddEntry(code);
                lastStart_ = at;
                at += length;
                continue;
            }
        }
        const size_t start = at;
        if (DecodeCode(code) < 0) {
            return stop();
        }
        lastStart_ = start;
    }
    return true;
}

void TLZWDecoder::Decode()
{
    const int width = frame_.FrameWidth();
    const int height = frame_.FrameHeight();
    const bool interlaced = frame_.IsInterlaced();
    frame_.AllocatePixels();
    uint8_t* pixels = frame_.WritablePixelBuffer();

    // Pixels the data never reaches keep the transparent colour, so a cut-off frame shows what is
    // behind it instead of a block of colour 0.
    fill_ = 0;
    if (frame_.HasTransparency() && frame_.ControlExtension() != nullptr) {
        fill_ = static_cast<uint8_t>(frame_.ControlExtension()->TransparentColorIndex());
    }

    const int m = ReadByteOrEnd(stream_);
    if (m < 0) {
        if (pixels != nullptr && fill_ != 0) {
            std::memset(pixels, fill_, frame_.PixelBufferSize());
        }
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

    if (pixels == nullptr || FillRows(pixels, width, height, interlaced)) {
        // One more pixel is asked for, so that an end code right after the last pixel is seen and
        // the rest of the image data skipped. Pixels left over from the last string end it too.
        if (stackTop_ == 0) {
            NextCode();
        }
    }
}
