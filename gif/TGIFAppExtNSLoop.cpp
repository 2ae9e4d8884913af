/*
 * Reads and writes the application extension that carries a loop count and an optional buffering
 * size; its identity defaults to NETSCAPE2.0. Reading walks the data sub-blocks, takes each one's
 * first byte as an ID and stores the fields it recognises. Writing emits a loop sub-block, then
 * the buffering sub-block only when that size is nonzero, then the terminator.
 */
#include "gif/TGIFAppExtNSLoop.h"

#include "gif/GIFException.h"
#include "gif/GIFStreamHelpers.h"
#include "platform/Stream.h"

namespace {
constexpr uint8_t LoopSubBlockID = 1;
constexpr uint8_t BufferSubBlockID = 2;
}  // namespace

TGIFExtensionClass TGIFAppExtNSLoop::ClassInfo()
{
    static const TGIFExtensionClassInfo info{"TGIFAppExtNSLoop", &CreateExtensionOf<TGIFAppExtNSLoop>,
                                             &TGIFApplicationExtension::ResolveApplicationClass};
    return &info;
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* ownerFrame) : TGIFApplicationExtension(ownerFrame)
{
    AppIdentity() = MakeAppIdentity("NETSCAPE2.0");
}

void TGIFAppExtNSLoop::ReadAppData(TStream& stream)
{
    // The length byte counts the ID byte, hence the decrement; bytes left past the known fields
    // are skipped, so longer sub-blocks and unknown IDs pass through.
    for (int length = ReadByteOrZero(stream); length != 0; length = ReadByteOrZero(stream)) {
        const uint8_t id = ReadByteOrZero(stream);
        --length;
        // Only the low bits name the sub-block; some writers set the others.
        if ((id & 7) == LoopSubBlockID) {
            if (length < 2) {
                throw GIFException("Invalid GIF data");
            }
            uint8_t b[2];
            ReadExactly(stream, b, 2);
            loopCount_ = GetLE16(b);
            length -= 2;
        } else if ((id & 7) == BufferSubBlockID) {
            if (length < 4) {
                throw GIFException("Invalid GIF data");
            }
            uint8_t b[4];
            ReadExactly(stream, b, 4);
            // Little-endian: the bytes 1, 0, 0, 0 give a size of 1.
            bufferingSize_ = static_cast<uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) | (static_cast<uint32_t>(b[3]) << 24);
            length -= 4;
        }
        if (length > 0) {
            stream.Seek(length, TSeekOrigin::soCurrent);
        }
    }
}

void TGIFAppExtNSLoop::WriteAppData(TStream& stream)
{
    // Size byte 3 covers the ID byte and the two bytes of the loop count.
    uint8_t loop[4] = {3, LoopSubBlockID, 0, 0};
    PutLE16(loop + 2, loopCount_);
    stream.WriteBuffer(loop, 4);
    if (bufferingSize_ != 0) {
        const uint8_t buffering[6] = {5,
                                      BufferSubBlockID,
                                      static_cast<uint8_t>(bufferingSize_),
                                      static_cast<uint8_t>(bufferingSize_ >> 8),
                                      static_cast<uint8_t>(bufferingSize_ >> 16),
                                      static_cast<uint8_t>(bufferingSize_ >> 24)};
        stream.WriteBuffer(buffering, 6);
    }
    const uint8_t terminator = 0;
    stream.WriteBuffer(&terminator, 1);
}
