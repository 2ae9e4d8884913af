// The document on the clipboard: a complete GIF stream under the "GIF Image" format, with a
// bitmap of the first frame after it for programs that know no GIF.

#include "gif/GIFException.h"
#include "gif/GIFRegistration.h"
#include "gif/TGIFImage.h"
#include "platform/Clipboard.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"

namespace {

// Callers that run without the program's start-up (tools, tests) still get the registered format.
void EnsureRegistered()
{
    if (GifClipFormat == 0) {
        RegisterGIFImage();
    }
}

} // namespace

void TGIFImage::SaveToClipboardFormat(TClipboardFormat& format, TClipboardData& data, HPALETTE& palette)
{
    EnsureRegistered();
    if (FrameList().ItemCount() == 0) {
        return;
    }
    // The bitmap goes back to the clipboard, which places it after the GIF block placed below.
    if (TBitmap* composite = CompositeBitmap()) {
        composite->SaveToClipboardFormat(format, data, palette);
    }
    TMemoryStream stream;
    SaveToStream(stream);
    TClipboardData block;
    block.Block = stream.Bytes();
    if (!Clipboard().SetClipboardData(GifClipFormat, block)) {
        throw GIFException("Failed to store GIF on clipboard");
    }
}

void TGIFImage::LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, const HPALETTE& palette)
{
    EnsureRegistered();
    // The data given, or else what the clipboard holds in that format.
    const TClipboardData fetched = data.IsEmpty() ? Clipboard().GetClipboardData(format) : TClipboardData{};
    const TClipboardData& content = data.IsEmpty() ? fetched : data;
    if (!content.IsEmpty() && format == GifClipFormat && GifClipFormat != 0) {
        TReadOnlyMemoryStream stream(content.Block.data(), static_cast<int64_t>(content.Block.size()));
        LoadFromStream(stream);
        return;
    }
    if (!content.IsEmpty() && format == CF_BITMAP) {
        // The document becomes one frame converted from the picture.
        TGraphic::LoadFromClipboardFormat(format, content, palette);
        return;
    }
    throw GIFException("Unsupported clipboard format");
}
