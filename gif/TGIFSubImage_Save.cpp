#include "gif/GIFStreamHelpers.h"
#include "gif/LZWCodeSize.h"
#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFApplicationExtension.h"
#include "gif/TGIFCommentExtension.h"
#include "gif/TGIFExtension.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "gif/TKeptImageData.h"
#include "gif/TLZWEncoder.h"
#include "platform/Stream.h"

#include <algorithm>

void TGIFSubImage::SaveToStream(TStream& stream)
{
    TGIFFrameWriting writing;
    writing.GlobalBitsPerPixel = OwnerImage() != nullptr ? OwnerImage()->MaxBitsPerPixel() : 0;
    SaveToStream(stream, writing);
}

void TGIFSubImage::SaveToStream(TStream& stream, TGIFFrameWriting& writing)
{
    SaveToStream(stream, writing, nullptr);
}

void TGIFSubImage::SaveToStream(TStream& stream, TGIFFrameWriting& writing, const TGIFCodedImage* coded)
{
    for (int i = 0; i < extensions_->ItemCount(); ++i) {
        TGIFExtension* extension = extensions_->ExtensionAt(i);
        if (WritesExtension(*extension, writing)) {
            extension->SaveToStream(stream);
        }
    }
    // A frame without pixels only carries its extensions (a closing comment, say).
    if (IsBlank()) {
        return;
    }
    PreparePackedFields();
    uint8_t d[10];
    d[0] = ImageSeparatorByte;
    PutLE16(d + 1, descriptor_.ImageLeftPosition);
    PutLE16(d + 3, descriptor_.ImageTopPosition);
    PutLE16(d + 5, descriptor_.ImageWidth);
    PutLE16(d + 7, descriptor_.ImageHeight);
    d[9] = descriptor_.PackedFields;
    stream.WriteBuffer(d, 10);
    localTable_->WriteTable(stream);
    TGIFImage* image = OwnerImage();
    auto report = [image, this](uint8_t severity, const std::string& message) {
        if (image != nullptr) {
            image->ReportWarning(this, severity, message);
        }
    };
    if (coded == nullptr) {
        EncodeImageData(stream, writing.GlobalBitsPerPixel, report);
        return;
    }
    for (const auto& [severity, message] : coded->Warnings) {
        report(severity, message);
    }
    const std::vector<uint8_t>& data = coded->Data.Bytes();
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    if (coded->Failure) {
        std::rethrow_exception(coded->Failure);
    }
}

void TGIFSubImage::CodeImageData(TGIFCodedImage& coded, int globalBitsPerPixel) const
{
    coded.Data.Clear();
    coded.Warnings.clear();
    coded.Failure = nullptr;
    try {
        EncodeImageData(coded.Data, globalBitsPerPixel, [&coded](uint8_t severity, const std::string& message) {
            coded.Warnings.emplace_back(severity, message);
        });
    } catch (...) {
        // What was coded before the failure is written too, as coding straight into the file would.
        coded.Failure = std::current_exception();
    }
}

namespace {

// The application names other readers take for a looping extension, whatever follows them.
bool NamesLooping(const TGIFApplicationExtension& extension)
{
    static const TGIFAppIdentity netscape = MakeAppIdentity("NETSCAPE2.0");
    static const TGIFAppIdentity animexts = MakeAppIdentity("ANIMEXTS1.0");
    return extension.AppIdentity() == netscape || extension.AppIdentity() == animexts;
}

}  // namespace

// Readers differ in which of two graphic control blocks, or two looping extensions, they obey
// (some the first, some the last), so only the ones the document is played and edited with are
// written. Such pairs come from files that had them and from pictures that brought their own.
// A frame without pixels controls nothing (playback stops there), but its control block, written,
// would join the next image's: it is left out.
bool TGIFSubImage::WritesExtension(const TGIFExtension& extension, TGIFFrameWriting& writing) const
{
    if (const auto* control = dynamic_cast<const TGIFGraphicControlExtension*>(&extension)) {
        if (IsBlank()) {
            return false;
        }
        if (controlExtension_ != nullptr) {
            return control == controlExtension_;
        }
        // No control extension of record: the first block plays that part.
        for (int i = 0; i < extensions_->ItemCount(); ++i) {
            if (dynamic_cast<const TGIFGraphicControlExtension*>(extensions_->ExtensionAt(i)) != nullptr) {
                return extensions_->ExtensionAt(i) == control;
            }
        }
        return false;
    }
    if (dynamic_cast<const TGIFAppExtNSLoop*>(&extension) != nullptr) {
        if (writing.LoopWritten) {
            return false;
        }
        writing.LoopWritten = true;
    } else if (const auto* application = dynamic_cast<const TGIFApplicationExtension*>(&extension);
               application != nullptr && NamesLooping(*application)) {
        // A block under a looping name that was not read as a loop (a damaged file: its header or
        // data did not fit). It controls nothing here, but written, other readers would take it for
        // a second looping extension.
        return false;
    }
    // A comment without text would be an extension without data sub-blocks, which some readers
    // (giflib) cannot step over; it says nothing, so it is left out.
    if (const auto* comment = dynamic_cast<const TGIFCommentExtension*>(&extension)) {
        const std::vector<std::string>& lines = comment->CommentLines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return !line.empty(); });
    }
    return true;
}

void TGIFSubImage::EncodeImageData(TStream& stream, int globalBitsPerPixel, const TCodingWarning& onWarning) const
{
    int bits;
    int limit;
    if (localTable_->EntryCount() > 0) {
        bits = localTable_->TableBits();
        limit = localTable_->EntryCount();
    } else {
        bits = globalBitsPerPixel;
        limit = 1 << bits;
    }
    if (PixelBuffer() != nullptr) {
        bits = std::min(bits, SmallestCodeSize(PixelBuffer(), PixelBufferSize()));
    }
    if (keptImageData_ && keptImageData_->CodedFrom(pixels_, FrameWidth(), FrameHeight(), bits, IsInterlaced(), limit)) {
        const std::vector<uint8_t>& bytes = keptImageData_->Bytes();
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        return;
    }
    TLZWEncoder encoder;
    encoder.OnWarning = onWarning;
    encoder.EncodeImage(stream, bits, FrameWidth(), FrameHeight(), IsInterlaced(), PixelBuffer(), limit);
}
