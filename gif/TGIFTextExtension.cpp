/*
 * Reads and writes the plain text extension. The header is read by the size the stream declares
 * and stored with the canonical block size. The text sub-blocks are kept as lines, and saving
 * writes a 13-byte header (size byte plus 12) followed by those lines.
 */
#include "gif/TGIFTextExtension.h"

#include "gif/GIFException.h"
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
    // Read by the size the header declares, so that a header of another size than 12 does not
    // swallow the text after it; kept and written with the canonical size.
    uint8_t b[PlainTextBlockSize];
    const int size = ReadSizedBlock(stream, b, sizeof b);
    if (size < 0) {
        throw GIFException("Premature end of data");
    }
    // Grid position and size are four little-endian 16-bit values at offsets 0 to 7; the cell size
    // and the two colour indexes are single bytes at 8 to 11.
    header_ = TGIFPlainTextHeader{PlainTextBlockSize, GetLE16(b), GetLE16(b + 2), GetLE16(b + 4), GetLE16(b + 6),
                                  b[8], b[9], b[10], b[11]};
    lines_.clear();
    // A header of declared size 0 reads no text sub-blocks, so the lines stay empty.
    if (size > 0) {
        ReadSubBlocks(stream, lines_);
    }
}

void TGIFTextExtension::SaveToStream(TStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    // The initializer sets b[0] to 12 and zeroes the rest before each field is filled in.
    uint8_t b[1 + PlainTextBlockSize] = {PlainTextBlockSize};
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
