/*
 * Reads and writes the stream's signature, logical screen descriptor and global colour table, and
 * holds them for the owning document. Loading fills the descriptor as read and sizes the table
 * from its packed fields. Saving first recomputes the packed fields with PreparePackedFields from
 * the tables and the owner image, then writes the signature, the descriptor and the table in that
 * order. The header owns its global table and clears it together with the descriptor.
 */
#include "gif/TGIFHeader.h"

#include "gif/GIFException.h"
#include "gif/GIFStreamHelpers.h"
#include "gif/TGIFImage.h"
#include "platform/Stream.h"

#include <cctype>

namespace {

// Only the first three of the six bytes are compared, ignoring case, so any version bytes after
// "GIF" are accepted.
bool IsSignature(const uint8_t* bytes)
{
    return std::toupper(bytes[0]) == 'G' && std::toupper(bytes[1]) == 'I' && std::toupper(bytes[2]) == 'F';
}

}  // namespace

TGIFHeader::TGIFHeader(TGIFImage* ownerImage)
    : TGIFItem(ownerImage), colorTable_(std::make_unique<TGIFGlobalColorMap>(this))
{
    ClearHeader();
}

void TGIFHeader::ClearHeader()
{
    colorTable_->ClearTable();
    descriptor_ = TGIFScreenDescriptor{};
}

void TGIFHeader::Assign(const TPersistent* source)
{
    if (const auto* header = dynamic_cast<const TGIFHeader*>(source)) {
        // Self-assignment is skipped so the table is never assigned from itself.
        if (header != this) {
            colorTable_->Assign(header->colorTable_.get());
            descriptor_ = header->descriptor_;
        }
        return;
    }
    if (const auto* table = dynamic_cast<const TGIFColorMap*>(source)) {
        // A colour map source replaces the table and resets the descriptor to its defaults, so the
        // screen size becomes zero.
        ClearHeader();
        colorTable_->Assign(table);
        return;
    }
    TGIFItem::Assign(source);
}

TColor TGIFHeader::BackgroundColorValue() const
{
    return colorTable_->ColorAt(descriptor_.BackgroundColorIndex);
}

void TGIFHeader::PreparePackedFields()
{
    // Without an owner image the resolution is the table's bits minus one: an 8-bit table gives 7,
    // shifted to 0x70.
    const int resolution = OwnerImage() != nullptr ? OwnerImage()->MaxColorResolution() : colorTable_->TableBits() - 1;
    uint8_t packed = static_cast<uint8_t>((static_cast<unsigned>(resolution) << 4) & lsdColorResolution);
    if (colorTable_->EntryCount() > 0) {
        packed |= lsdGlobalColorTable;
        if (colorTable_->IsSorted()) {
            packed |= lsdSort;
        }
        // The size field holds bits minus one, so an 8-bit table is written as 7.
        packed |= static_cast<uint8_t>((GlobalTableBits() - 1) & lsdColorTableSize);
    } else {
        // Without a global table the size field still gets the widest frame table; with no owner,
        // bits 0 gives -1, which the mask turns into 7.
        const int bits = OwnerImage() != nullptr ? OwnerImage()->MaxBitsPerPixel() : 0;
        packed |= static_cast<uint8_t>((bits - 1) & lsdColorTableSize);
    }
    descriptor_.PackedFields = packed;
}

void TGIFHeader::LoadFromStream(TStream& stream)
{
    const int64_t start = stream.Position();
    uint8_t signature[6];
    ReadExactly(stream, signature, 6);
    if (!IsSignature(signature)) {
        // Some containers put a 4-byte length before the GIF data.
        stream.SetPosition(start);
        stream.Seek(4, TSeekOrigin::soCurrent);
        ReadExactly(stream, signature, 6);
        if (!IsSignature(signature)) {
            throw GIFException("Invalid GIF signature");
        }
    }
    uint8_t d[7];
    ReadExactly(stream, d, 7);
    // Little-endian fields: width at offset 0, height at 2, then packed fields, background index
    // and aspect ratio.
    descriptor_ = TGIFScreenDescriptor{GetLE16(d), GetLE16(d + 2), d[4], d[5], d[6]};
    if ((descriptor_.PackedFields & lsdGlobalColorTable) != 0) {
        // A size field n means 2 << n colours: 0 gives 2, 7 gives 256.
        const int count = 2 << (descriptor_.PackedFields & lsdColorTableSize);
        if (count < 2 || count > 256) {
            throw GIFException("Invalid number of colors specified in Screen Descriptor");
        }
        colorTable_->ReadTable(stream, count);
    } else {
        colorTable_->ClearTable();
    }
}

void TGIFHeader::SaveToStream(TStream& stream)
{
    const StreamVersion version = OwnerImage() != nullptr ? OwnerImage()->RequiredVersion() : svNone;
    // Without an owner image the version is svNone, so a header with no owner cannot be saved.
    if (version == svNone) {
        throw GIFException("Unsupported GIF version");
    }
    stream.WriteBuffer(version == sv87a ? "GIF87a" : "GIF89a", 6);
    // The packed fields are recomputed before writing, so those read by LoadFromStream are not
    // written back as they were.
    PreparePackedFields();
    uint8_t d[7];
    PutLE16(d, descriptor_.LogicalScreenWidth);
    PutLE16(d + 2, descriptor_.LogicalScreenHeight);
    d[4] = descriptor_.PackedFields;
    d[5] = descriptor_.BackgroundColorIndex;
    d[6] = descriptor_.PixelAspectRatio;
    stream.WriteBuffer(d, 7);
    // The table is written only when the recomputed fields say it exists, which means the table
    // has entries.
    if ((descriptor_.PackedFields & lsdGlobalColorTable) != 0) {
        colorTable_->WriteTable(stream);
    }
}
