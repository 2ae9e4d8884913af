#include "gif/TGIFSubImage.h"

#include "gif/GIFException.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "imaging/Palettes.h"
#include "platform/TBitmap.h"

#include <algorithm>

TGIFSubImage::TGIFSubImage(TGIFImage* ownerImage)
    : TGIFItem(ownerImage),
      localTable_(std::make_unique<TGIFLocalColorMap>(this)),
      extensions_(std::make_unique<TGIFExtensionList>(ownerImage))
{
}

TGIFSubImage::~TGIFSubImage()
{
    if (OwnerImage() != nullptr) {
        OwnerImage()->FrameList().RemoveItem(this);
    }
    ClearFrame();
}

int TGIFSubImage::FrameBound(int which) const
{
    switch (which) {
    case 1: return FrameLeft();
    case 2: return FrameTop();
    case 3: return FrameWidth();
    case 4: return FrameHeight();
    default: return 0;
    }
}

void TGIFSubImage::SetFrameBound(int which, int value)
{
    int bounds[4] = {FrameLeft(), FrameTop(), FrameWidth(), FrameHeight()};
    if (which < 1 || which > 4) {
        return;
    }
    bounds[which - 1] = value;
    SetFrameBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
}

void TGIFSubImage::SetFrameBounds(int left, int top, int width, int height)
{
    // Refused before anything changes: the 16-bit fields would wrap, and no screen could hold the frame.
    if (left < 0 || width < 0 || left + width > GIFLargestCoordinate) {
        throw GIFException(ScreenTooWideMessage);
    }
    if (top < 0 || height < 0 || top + height > GIFLargestCoordinate) {
        throw GIFException(ScreenTooTallMessage);
    }
    const bool resized = width != FrameWidth() || height != FrameHeight();
    descriptor_.ImageLeftPosition = static_cast<uint16_t>(left);
    descriptor_.ImageTopPosition = static_cast<uint16_t>(top);
    descriptor_.ImageWidth = static_cast<uint16_t>(width);
    descriptor_.ImageHeight = static_cast<uint16_t>(height);
    if (resized) {
        FreeFrameBitmap();
        FreeTransparencyMask();
        FreePixels();
        AllocatePixels();
    }

    TGIFImage* image = OwnerImage();
    if (image == nullptr) {
        return;
    }
    // A frame may not stick out of the logical screen: the screen grows instead. Growing an empty
    // screen is how a new document takes the size of its first frame, which is no cause for a warning.
    bool warned = false;
    const int right = FrameLeft() + FrameWidth();
    const int bottom = FrameTop() + FrameHeight();
    // Loaded files may hold other frames that already stick out of the screen; growing the screen
    // over them too keeps SetWidth from refusing the new size.
    int widest = right;
    int tallest = bottom;
    for (int i = 0; i < image->FrameList().ItemCount(); ++i) {
        const TGIFSubImage* frame = image->FrameList().FrameAt(i);
        widest = std::max(widest, frame->FrameLeft() + frame->FrameWidth());
        tallest = std::max(tallest, frame->FrameTop() + frame->FrameHeight());
    }
    if (image->Width() < right) {
        if (image->Width() > 0) {
            ReportWarning(1, "Image width too small for contained frames");
            warned = true;
        }
        image->SetWidth(widest);
    }
    if (image->Height() < bottom) {
        if (image->Height() > 0) {
            ReportWarning(1, "Image height too small for contained frames");
            warned = true;
        }
        image->SetHeight(tallest);
    }
    if (warned) {
        ReportWarning(1, "Image exceeds Logical Screen size");
    }
}

TRect TGIFSubImage::FrameRect() const
{
    return Bounds(FrameLeft(), FrameTop(), FrameWidth(), FrameHeight());
}

TGIFColorMap& TGIFSubImage::ActiveTable() const
{
    if (localTable_->EntryCount() == 0 && OwnerImage() != nullptr && OwnerImage()->GlobalTable().EntryCount() > 0) {
        return OwnerImage()->GlobalTable();
    }
    return *localTable_;
}

StreamVersion TGIFSubImage::RequiredVersion() const
{
    return localTable_->IsSorted() || extensions_->ItemCount() > 0 ? sv89a : sv87a;
}

void TGIFSubImage::PreparePackedFields()
{
    if (localTable_->EntryCount() > 0) {
        // A frame with its own table is always written, and encoded, non-interlaced.
        uint8_t packed = idLocalColorTable;
        if (localTable_->IsSorted()) {
            packed |= idSort;
        }
        packed |= static_cast<uint8_t>((localTable_->TableBits() - 1) & idColorTableSize);
        descriptor_.PackedFields = packed;
    } else {
        descriptor_.PackedFields &= idInterlaced | idReserved;
    }
}

bool TGIFSubImage::IsBlank() const
{
    return !pixels_ || pixels_->empty() || FrameWidth() == 0 || FrameHeight() == 0;
}

void TGIFSubImage::AllocatePixels()
{
    FreePixels();
    const size_t size = static_cast<size_t>(FrameWidth()) * static_cast<size_t>(FrameHeight());
    if (size != 0) {
        pixels_ = std::make_shared<TPixels>(size);
        pixelsOwned_ = true;
    }
}

void TGIFSubImage::FreePixels()
{
    keptImageData_.reset();
    pixels_.reset();
    pixelsOwned_ = false;
}

void TGIFSubImage::EnsurePixels()
{
    if (!pixels_) {
        AllocatePixels();
    }
    if (PixelBufferSize() == 0) {
        throw GIFException("Image is empty");
    }
}

// use_count is exact here: buffers change hands only on the main thread (painters play copies
// made there and stopped before the copies go).
uint8_t* TGIFSubImage::WritablePixelBuffer()
{
    // Dropped first: what it holds of the buffer would make the write below copy it.
    keptImageData_.reset();
    if (pixels_ && (!pixelsOwned_ || pixels_.use_count() > 1)) {
        pixels_ = std::make_shared<TPixels>(*pixels_);
        pixelsOwned_ = true;
    }
    // Only buffers this frame made as changeable vectors get here, so writing is allowed.
    return pixels_ ? const_cast<uint8_t*>(pixels_->data()) : nullptr;
}

void TGIFSubImage::SharePixels(const TSharedPixels& pixels)
{
    keptImageData_.reset();
    const size_t size = static_cast<size_t>(FrameWidth()) * static_cast<size_t>(FrameHeight());
    if (pixels && pixels->size() == size && size != 0) {
        pixels_ = pixels;
        pixelsOwned_ = false;
        return;
    }
    AllocatePixels();
    if (pixels && pixels_) {
        std::copy_n(pixels->data(), std::min(size, pixels->size()), WritablePixelBuffer());
    }
}

void TGIFSubImage::KeepImageData(std::shared_ptr<const TKeptImageData> kept)
{
    keptImageData_ = std::move(kept);
}

// A frame of some size without a buffer gets one of zeroes on the first read, as on the first
// write: from then on it is no longer blank. (Frames are always made changeable, by their lists.)
const uint8_t* TGIFSubImage::PixelRow(int y) const
{
    if (y < 0 || y >= FrameHeight()) {
        throw GIFException("Invalid pixel coordinates");
    }
    if (!pixels_) {
        const_cast<TGIFSubImage*>(this)->EnsurePixels();
    }
    return pixels_->data() + static_cast<size_t>(y) * static_cast<size_t>(FrameWidth());
}

uint8_t* TGIFSubImage::WritablePixelRow(int y)
{
    if (y < 0 || y >= FrameHeight()) {
        throw GIFException("Invalid pixel coordinates");
    }
    EnsurePixels();
    return WritablePixelBuffer() + static_cast<size_t>(y) * static_cast<size_t>(FrameWidth());
}

uint8_t TGIFSubImage::PixelAt(int x, int y) const
{
    if (x < 0 || x >= FrameWidth()) {
        throw GIFException("Invalid pixel coordinates");
    }
    return PixelRow(y)[x];
}

void TGIFSubImage::ClearFrame()
{
    extensions_->ClearItems();
    localTable_->ClearTable();
    FreePixels();
    // The size goes to 0 directly rather than through SetFrameBounds: an empty frame never needs a
    // larger screen, and clearing (which destruction does) must not resize the document or raise.
    descriptor_.ImageHeight = 0;
    descriptor_.ImageWidth = 0;
    hasTransparency_ = false;
    controlExtension_ = nullptr;
    FreeFrameBitmap();
    FreeTransparencyMask();
}

HPALETTE TGIFSubImage::FramePalette()
{
    // Made lazily, by painter threads rendering ahead as well as by the main thread.
    std::unique_ptr<TThreadList<TGIFPainter*>::Guard> lock;
    if (TGIFImage* image = OwnerImage()) {
        lock = std::make_unique<TThreadList<TGIFPainter*>::Guard>(image->PainterList());
    }
    if (frameBitmap_ && frameBitmap_->GetPalette()) {
        return frameBitmap_->GetPalette();
    }
    if (framePaletteHandle_) {
        return framePaletteHandle_;
    }
    TGIFImage* image = OwnerImage();
    if (image != nullptr && image->UsesDisplayDither()) {
        framePaletteHandle_ = WebSafePaletteHandle();
    } else if (localTable_->EntryCount() == 0) {
        return image != nullptr ? image->GetPalette() : nullptr;
    } else {
        framePaletteHandle_ = localTable_->MakePaletteHandle();
    }
    return framePaletteHandle_;
}

void TGIFSubImage::SetFramePalette(HPALETTE palette)
{
    if (palette == framePaletteHandle_) {
        return;
    }
    framePaletteHandle_ = std::move(palette);
    if (frameBitmap_ && frameBitmap_->GetPalette() != framePaletteHandle_) {
        FreeFrameBitmap();
        if (TGIFImage* image = OwnerImage()) {
            image->PaletteModified = true;
            image->Changed(this);
        }
    }
}

void TGIFSubImage::FreeFrameBitmap()
{
    frameBitmap_.reset();
}

void TGIFSubImage::FreeTransparencyMask()
{
    transparencyMask_.reset();
    maskStale_ = true;
}

void TGIFSubImage::ReplaceBitmap(TGraphic* graphic)
{
    FreeFrameBitmap();
    if (graphic != nullptr) {
        Assign(graphic);
    }
}
