#include "gif/TGIFTextExtension.h"

#include "gif/GIFStreamHelpers.h"
#include "platform/Stream.h"

TGIFExtensionClass TGIFTextExtension::ClassInfo()
{
    static const TGIFExtensionClassInfo info{"TGIFTextExtension", &CreateExtensionOf<TGIFTextExtension>,
                                             &TGIFExtension::ResolveSelf};
    return &info;
}

void TGIFTextExtension::LoadFromStream(TStream& stream)
{
    TGIFExtension::LoadFromStream(stream);
    uint8_t b[13];
    ReadExactly(stream, b, 13);
    header_ = TGIFPlainTextHeader{b[0], GetLE16(b + 1), GetLE16(b + 3), GetLE16(b + 5), GetLE16(b + 7),
                                  b[9], b[10], b[11], b[12]};
    ReadSubBlocks(stream, lines_);
}

void TGIFTextExtension::SaveToStream(TStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    uint8_t b[13] = {header_.BlockSize};
    PutLE16(b + 1, header_.TextGridLeftPosition);
    PutLE16(b + 3, header_.TextGridTopPosition);
    PutLE16(b + 5, header_.TextGridWidth);
    PutLE16(b + 7, header_.TextGridHeight);
    b[9] = header_.CharacterCellWidth;
    b[10] = header_.CharacterCellHeight;
    b[11] = header_.TextForegroundColorIndex;
    b[12] = header_.TextBackgroundColorIndex;
    stream.WriteBuffer(b, 13);
    WriteSubBlocks(stream, lines_);
}
