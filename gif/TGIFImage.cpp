/*
 * Covers the document's lifetime, screen size, frame appending, looping extension, version and
 * colour-depth queries, warnings and palette handle. Changes that alter what is shown stop Draw's
 * painter and drop the composite through InvalidateRendering, then notify through Changed. The
 * screen size lives in the header's descriptor and the frames in the image list, and the document
 * owns both. GetPalette makes its handle lazily under the painter list's lock, and falls back to
 * the first frame's palette when there is no global table.
 */
#include "gif/TGIFImage.h"

#include "gif/GIFException.h"
#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFSubImage.h"
#include "imaging/Palettes.h"
#include "platform/TBitmap.h"

#include <algorithm>

namespace {

// Clears a flag when the scope ends, however it ends.
class FlagGuard {
public:
    // The flag is true for the whole guarded scope and false again on return or throw.
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace

TGIFImage::TGIFImage()
    : frames_(std::make_unique<TGIFImageList>(this)), header_(std::make_unique<TGIFHeader>(this))
{
    // ClearDocument uses both frames_ and header_, which the initialiser list has already built.
    ClearDocument();
}

TGIFImage::~TGIFImage()
{
    // Painters are stopped and told the document is going before its frames and header are
    // released.
    StopAllPainters();
    DetachPainters();
    ClearDocument();
    // Frames are released before the header, the reverse of the order member destruction would
    // use.
    frames_.reset();
    header_.reset();
}

void TGIFImage::ClearDocument()
{
    // Painters stop before the frames they draw are cleared.
    StopAllPainters();
    InvalidateRendering();
    frames_->ClearItems();
    GlobalTable().ClearTable();
    header_->ScreenDescriptor().LogicalScreenWidth = 0;
    header_->ScreenDescriptor().LogicalScreenHeight = 0;
    // With no frames and an empty global table, this recomputes the packed fields to say there is
    // no global table.
    header_->PreparePackedFields();
    SetPalette(nullptr);
}

bool TGIFImage::GetEmpty() const
{
    return frames_->ItemCount() == 0;
}

int TGIFImage::GetWidth() const
{
    return header_->ScreenDescriptor().LogicalScreenWidth;
}

int TGIFImage::GetHeight() const
{
    return header_->ScreenDescriptor().LogicalScreenHeight;
}

void TGIFImage::SetWidth(int value)
{
    // The limit is the 16-bit descriptor field that the value is stored into.
    if (value > GIFLargestCoordinate) {
        throw GIFException(ScreenTooWideMessage);
    }
    for (int i = 0; i < frames_->ItemCount(); ++i) {
        const TGIFSubImage* frame = frames_->FrameAt(i);
        // Each frame's right edge must fit: a frame at left 10 with width 50 needs a width of at
        // least 60.
        if (value < frame->FrameLeft() + frame->FrameWidth()) {
            throw GIFException("Image width too small for contained frames");
        }
    }
    // An unchanged width keeps the rendering and sends no change.
    if (value != GetWidth()) {
        header_->ScreenDescriptor().LogicalScreenWidth = static_cast<uint16_t>(value);
        InvalidateRendering();
        Changed(this);
    }
}

void TGIFImage::SetHeight(int value)
{
    if (value > GIFLargestCoordinate) {
        throw GIFException(ScreenTooTallMessage);
    }
    for (int i = 0; i < frames_->ItemCount(); ++i) {
        const TGIFSubImage* frame = frames_->FrameAt(i);
        if (value < frame->FrameTop() + frame->FrameHeight()) {
            throw GIFException("Image height too small for contained frames");
        }
    }
    if (value != GetHeight()) {
        header_->ScreenDescriptor().LogicalScreenHeight = static_cast<uint16_t>(value);
        InvalidateRendering();
        Changed(this);
    }
}

int TGIFImage::AddFrameFrom(TPersistent* source)
{
    // A frame passed in is taken over by the list as it is; a graphic is converted into a new
    // frame that the unique_ptr frees if Assign throws.
    TGIFSubImage* frame = dynamic_cast<TGIFSubImage*>(source);
    if (frame == nullptr) {
        auto* graphic = dynamic_cast<TGraphic*>(source);
        if (graphic == nullptr) {
            throw GIFException("Object type not supported for operation");
        }
        auto converted = std::make_unique<TGIFSubImage>(this);
        converted->Assign(graphic);
        frame = converted.release();
    }
    const int index = frames_->AppendItem(frame);
    InvalidateRendering();
    Changed(this);
    return index;
}

void TGIFImage::SetLoopExtension(int loopCount)
{
    if (frames_->ItemCount() == 0) {
        return;
    }
    for (int i = 0; i < frames_->ItemCount(); ++i) {
        TGIFExtensionList& extensions = frames_->FrameAt(i)->ExtensionItems();
        // Walks backwards so that deleting an item does not shift the items still to be visited.
        for (int e = extensions.ItemCount() - 1; e >= 0; --e) {
            if (dynamic_cast<TGIFAppExtNSLoop*>(extensions.ExtensionAt(e)) != nullptr) {
                extensions.DeleteItem(e);
            }
        }
    }
    TGIFSubImage* first = frames_->FrameAt(0);
    auto loop = std::make_unique<TGIFAppExtNSLoop>(first);
    loop->SetLoopCount(loopCount);
    // First among the frame's blocks: a graphic control extension belongs right before the
    // picture it controls, and readers look for the looping block before the first picture.
    first->ExtensionItems().InsertItem(0, loop.release());
}

StreamVersion TGIFImage::RequiredVersion() const
{
    StreamVersion version = svNone;
    // The scan stops at the first frame that needs 89a. With no frames the result is svNone, which
    // makes the header's SaveToStream throw.
    for (int i = 0; i < frames_->ItemCount() && version != sv89a; ++i) {
        version = std::max(version, frames_->FrameAt(i)->RequiredVersion());
    }
    return version;
}

int TGIFImage::MaxBitsPerPixel() const
{
    // The widest of the global table and every local table; the header writes it as the table size
    // when there is no global table.
    int bits = GlobalTable().TableBits();
    for (int i = 0; i < frames_->ItemCount(); ++i) {
        bits = std::max(bits, frames_->FrameAt(i)->LocalTable().TableBits());
    }
    return bits;
}

int TGIFImage::MaxColorResolution() const
{
    // One less than the widest table, which PreparePackedFields writes as the colour resolution.
    int resolution = GlobalTable().TableBits() - 1;
    for (int i = 0; i < frames_->ItemCount(); ++i) {
        resolution = std::max(resolution, frames_->FrameAt(i)->LocalTable().TableBits() - 1);
    }
    return resolution;
}

void TGIFImage::SetReductionDepth(int bits)
{
    // Only 3 to 8 bits are accepted; storing the value has no other effect.
    if (bits < 3 || bits > 8) {
        throw GIFException("Invalid Bits Per Pixel value");
    }
    reductionDepth_ = bits;
}

void TGIFImage::ReportWarning(TObject* sender, uint8_t severity, const std::string& message)
{
    // Without a handler, warnings are dropped.
    if (OnWarningMessage) {
        OnWarningMessage(sender, severity, message);
    }
}

HPALETTE TGIFImage::GetPalette()
{
    // The frame search below asks the document back when a frame has no table of its own; coming
    // back here means there is no colour table anywhere.
    // Painter threads ask for the palette while they render frames ahead; the painter list's lock
    // keeps the lazily made handle and the recursion flag theirs alone meanwhile.
    TThreadList<TGIFPainter*>::Guard painters(painters_);
    if (inGetPalette_) {
        throw GIFException("No global or local color table defined");
    }
    // The guard also covers the call into FramePalette, which may come back here.
    FlagGuard guard(inGetPalette_);
    // A composite bitmap's palette takes precedence over any handle made here.
    if (cachedBitmap_ && cachedBitmap_->GetPalette()) {
        return cachedBitmap_->GetPalette();
    }
    if (globalPaletteHandle_) {
        return globalPaletteHandle_;
    }
    if (UsesDisplayDither()) {
        // With display dithering, the web-safe palette is cached whatever the tables hold.
        globalPaletteHandle_ = WebSafePaletteHandle();
    } else if (GlobalTable().EntryCount() == 0) {
        // Nothing is cached here: the first frame's palette is returned on each call, and nullptr
        // when there are no frames.
        return frames_->ItemCount() > 0 ? frames_->FrameAt(0)->FramePalette() : nullptr;
    } else {
        globalPaletteHandle_ = GlobalTable().MakePaletteHandle();
    }
    return globalPaletteHandle_;
}

void TGIFImage::SetPalette(HPALETTE palette)
{
    // The same handle again changes nothing and sends no notification.
    if (palette == globalPaletteHandle_) {
        return;
    }
    globalPaletteHandle_ = std::move(palette);
    // The rendering is dropped and a change is sent only when a composite exists with a different
    // palette; otherwise the handle is just stored.
    if (cachedBitmap_ && cachedBitmap_->GetPalette() != globalPaletteHandle_) {
        InvalidateRendering();
        PaletteModified = true;
        Changed(this);
    }
}
