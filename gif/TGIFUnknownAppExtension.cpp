/*
 * Keeps an unrecognised application extension as raw sub-blocks. Reading collects each
 * length-prefixed sub-block until a zero length, and writing emits them in order with their length
 * bytes and a closing zero.
 */
#include "gif/TGIFUnknownAppExtension.h"

#include "gif/GIFStreamHelpers.h"
#include "platform/Stream.h"

TGIFExtensionClass TGIFUnknownAppExtension::ClassInfo()
{
    static const TGIFExtensionClassInfo info{"TGIFUnknownAppExtension", &CreateExtensionOf<TGIFUnknownAppExtension>,
                                             &TGIFApplicationExtension::ResolveApplicationClass};
    return &info;
}

void TGIFUnknownAppExtension::ReadAppData(TStream& stream)
{
    // Clearing first makes a second load replace the blocks instead of appending to them.
    blocks_.clear();
    uint8_t bytes[255];
    // A length read as one byte is at most 255, which always fits the buffer.
    for (uint8_t length = ReadByteOrZero(stream); length != 0; length = ReadByteOrZero(stream)) {
        ReadExactly(stream, bytes, length);
        blocks_.push_back(std::make_unique<TGIFBlock>(bytes, length));
    }
}

void TGIFUnknownAppExtension::WriteAppData(TStream& stream)
{
    for (const auto& block : blocks_) {
        const uint8_t length = static_cast<uint8_t>(block->BlockLength());
        stream.WriteBuffer(&length, 1);
        stream.WriteBuffer(block->BlockBytes().data(), length);
    }
    const uint8_t terminator = 0;
    stream.WriteBuffer(&terminator, 1);
}
