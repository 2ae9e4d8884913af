#include "gif/TGIFWriter.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <cstring>

int64_t TGIFStream::Read(void*, int64_t)
{
    throw EPlatformError("Invalid stream operation");
}

int64_t TGIFStream::Write(const void*, int64_t)
{
    throw EPlatformError("Invalid stream operation");
}

int64_t TGIFStream::Seek(int64_t, TSeekOrigin)
{
    throw EPlatformError("Invalid stream operation");
}

TGIFWriter::~TGIFWriter()
{
    if (outputPending_) {
        try {
            FlushSubBlock();
        } catch (...) {
            // A destructor must not throw; the encoder flushes explicitly when it can report.
        }
    }
}

int64_t TGIFWriter::Write(const void* buffer, int64_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t left = count;
    while (left > 0) {
        const int piece = static_cast<int>(std::min<int64_t>(left, 256 - bufferFill_));
        std::memcpy(subBlockBuffer_.data() + bufferFill_, bytes, static_cast<size_t>(piece));
        bufferFill_ += piece;
        bytes += piece;
        left -= piece;
        if (bufferFill_ == 256) {
            FlushSubBlock();
        }
    }
    // Pending means "bytes wait in the buffer": a flush in the middle of a long write must not
    // make the bytes after it look written.
    if (bufferFill_ > 1) {
        outputPending_ = true;
    }
    return count;
}

void TGIFWriter::FlushSubBlock()
{
    if (bufferFill_ > 0) {
        subBlockBuffer_[0] = static_cast<uint8_t>(bufferFill_ - 1);
        const int fill = bufferFill_;
        bufferFill_ = 1;
        outputPending_ = false;
        TargetStream().WriteBuffer(subBlockBuffer_.data(), fill);
    }
}
