/*
 * Checks the trailer byte on load, warning only when a byte other than 0x3B is read, and always
 * writes 0x3B.
 */
#include "gif/TGIFTrailer.h"

#include "gif/GIFStreamHelpers.h"
#include "platform/Stream.h"

void TGIFTrailer::LoadFromStream(TStream& stream)
{
    const int b = ReadByteOrEnd(stream);
    if (b >= 0 && b != 0x3B) {
        ReportWarning(1, "Invalid Image trailer");
    }
}

void TGIFTrailer::SaveToStream(TStream& stream)
{
    const uint8_t trailer = 0x3B;
    stream.WriteBuffer(&trailer, 1);
}
