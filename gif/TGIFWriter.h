#pragma once

#include "platform/Stream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// A stream that stands for part of a GIF stream; the base refuses every ordinary operation.
class TGIFStream : public TStream {
public:
    explicit TGIFStream(TStream& target) : targetStream_(target) {}
    const char* ClassName() const override { return "TGIFStream"; }

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    std::function<void(uint8_t severity, const std::string& message)> OnWarning;

protected:
    TStream& TargetStream() { return targetStream_; }

    std::array<uint8_t, 256> subBlockBuffer_{};  // [0] is the length byte, [1..255] the data
    int bufferFill_ = 1;

private:
    TStream& targetStream_;
};

// Packs the bytes written to it into data sub-blocks of 255 bytes (the last one shorter) on the
// target stream. The block terminator is not its business.
class TGIFWriter : public TGIFStream {
public:
    explicit TGIFWriter(TStream& target) : TGIFStream(target) {}
    // Flushes what is pending. Errors of the target are lost here; call FlushSubBlock first to see them.
    ~TGIFWriter() override;
    const char* ClassName() const override { return "TGIFWriter"; }

    int64_t Write(const void* buffer, int64_t count) override;

    void WriteOneByte(uint8_t value)
    {
        outputPending_ = true;
        subBlockBuffer_[static_cast<size_t>(bufferFill_++)] = value;
        if (bufferFill_ == 256) {
            FlushSubBlock();
        }
    }
    void FlushSubBlock();
    bool OutputPending() const { return outputPending_; }

private:
    bool outputPending_ = false;
};
