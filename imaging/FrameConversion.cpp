// Converting pictures into frames: a bitmap keeps its palette when it has one of at most 256
// colours and is reduced otherwise; other pictures are first made into a bitmap; transparency of
// transparent bitmaps, icons, pictures with alpha and vector pictures becomes a transparent
// colour index with its graphic control extension.

#include "gif/GIFException.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/ReduceToPalette.h"
#include "imaging/TDIBReader.h"
#include "platform/Exceptions.h"
#include "platform/MulDiv.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/TIcon.h"
#include "platform/TMetafile.h"
#include "platform/TQtImage.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kConverting = "Converting...";

// GIF sizes are 16-bit.
constexpr int kLargestFrame = 65535;

void Report(TGIFImage* image, TObject* sender, TProgressStage stage, int percent)
{
    if (image != nullptr) {
        image->Progress(sender, stage, static_cast<uint8_t>(percent), image->PaletteModified, TRect{}, kConverting);
    }
}

// Pictures that draw themselves with see-through parts: icons and other pictures with alpha
// (their transparency comes back as a mask), and vector pictures.
bool IsMaskedPicture(const TGraphic& graphic)
{
    if (dynamic_cast<const TMetafile*>(&graphic) != nullptr) {
        return true;
    }
    const auto* picture = dynamic_cast<const TQtImage*>(&graphic);
    return dynamic_cast<const TIcon*>(&graphic) != nullptr || (picture != nullptr && picture->GetTransparent());
}

// A 24-bit bitmap of the graphic's own size (white to begin with) with the graphic drawn on it.
void DrawInto(TBitmap& bitmap, const TGraphic& graphic, TColor background)
{
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(graphic.Width(), graphic.Height());
    bitmap.Canvas().Brush.Color = background;
    bitmap.Canvas().FillRect(Bounds(0, 0, graphic.Width(), graphic.Height()));
    // Drawing does not change the picture; the platform's drawing entry is simply not const.
    bitmap.Canvas().Draw(0, 0, const_cast<TGraphic&>(graphic));
}

// Where a vector picture paints nothing, drawing it on white and on black gives different
// pixels: those are the transparent ones.
std::unique_ptr<TBitmap> VectorMask(const TGraphic& graphic)
{
    TBitmap onWhite, onBlack;
    DrawInto(onWhite, graphic, clWhite);
    DrawInto(onBlack, graphic, clBlack);
    auto mask = std::make_unique<TBitmap>();
    mask->SetPixelFormat(TPixelFormat::pf1bit);
    mask->SetSize(onWhite.Width(), onWhite.Height());
    for (int y = 0; y < mask->Height(); ++y) {
        const uint8_t* white = onWhite.ScanLine(y);
        const uint8_t* black = onBlack.ScanLine(y);
        uint8_t* row = mask->ScanLine(y);
        std::memset(row, 0, static_cast<size_t>(mask->BytesPerLine()));
        for (int x = 0; x < mask->Width(); ++x) {
            if (std::memcmp(white + 3 * x, black + 3 * x, 3) != 0) {
                row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
            }
        }
    }
    return mask;
}

} // namespace

void TGIFSubImage::ConvertBitmap(const TBitmap& source)
{
    ClearFrame();
    if (source.Empty()) {
        return;
    }
    if (source.Width() > kLargestFrame || source.Height() > kLargestFrame) {
        throw GIFException("Invalid image dimensions");
    }
    TGIFImage* image = OwnerImage();
    try {
        SetFrameBounds(FrameLeft(), FrameTop(), source.Width(), source.Height());

        std::unique_ptr<TBitmap> converted;
        if (source.IsPaletted()) {
            converted = std::make_unique<TBitmap>();
            converted->Assign(&source);
            converted->SetTransparent(false);
        } else {
            // Reduction reads the picture as 24 bits per pixel. The caller's picture is left as it
            // was: a 24-bit one is only read, any other is read through a copy.
            const TReductionKind method = image != nullptr ? image->ReductionMethod() : crWebSafe216;
            const TDitherKind dither = image != nullptr ? image->DitherMethod() : dtNearest;
            const int depth = image != nullptr ? image->ReductionDepth() : 8;
            if (source.PixelFormat() == TPixelFormat::pf24bit) {
                converted = ReduceToPalette(const_cast<TBitmap&>(source), method, dither, depth);
            } else {
                TBitmap copy;
                copy.Assign(&source);
                converted = ReduceToPalette(copy, method, dither, depth);
            }
        }
        if (converted->Empty()) {
            throw GIFException("Invalid image dimensions");
        }

        AllocatePixels();
        Report(image, this, TProgressStage::psStarting, 0);

        TDIBReader reader(*converted, converted->PixelFormat());
        localTable_->TakePaletteEntries(converted->Palette());
        const int width = FrameWidth();
        const int height = FrameHeight();
        const int bits = converted->BitsPerPixel();
        for (int y = 0; y < height; ++y) {
            if (y % 32 == 0) {
                Report(image, this, TProgressStage::psRunning, MulDiv(y, 100, height));
            }
            const uint8_t* in = reader.DIBRow(y);
            uint8_t* out = WritablePixelRow(y);
            if (bits == 8) {
                std::memcpy(out, in, static_cast<size_t>(width));
            } else if (bits == 4) {
                for (int x = 0; x < width; ++x) {
                    out[x] = static_cast<uint8_t>((x & 1) == 0 ? in[x >> 1] >> 4 : in[x >> 1] & 0x0F);
                }
            } else {
                for (int x = 0; x < width; ++x) {
                    out[x] = static_cast<uint8_t>((in[x >> 3] >> (7 - (x & 7))) & 1);
                }
            }
        }
        frameBitmap_ = std::move(converted);

        if (source.GetTransparent()) {
            std::unique_ptr<TBitmap> mask = source.CreateMask();
            ApplyMask(*mask);
        }
    } catch (...) {
        ClearFrame();
        Report(image, this, TProgressStage::psEnding, 0);
        throw;
    }
    Report(image, this, TProgressStage::psEnding, 100);
}

void TGIFSubImage::ConvertGraphic(const TGraphic& source)
{
    ClearFrame();
    if (source.Empty()) {
        return;
    }
    TBitmap work;
    if (IsMaskedPicture(source)) {
        try {
            DrawInto(work, source, clWhite);
        } catch (const Exception&) {
            work.Assign(&source);
        }
    } else {
        try {
            work.Assign(&source);
        } catch (const Exception&) {
            DrawInto(work, source, clWhite);
        }
    }
    ConvertBitmap(work);
    if (IsBlank()) {
        return;
    }
    if (dynamic_cast<const TMetafile*>(&source) != nullptr) {
        std::unique_ptr<TBitmap> mask = VectorMask(source);
        ApplyMask(*mask);
    } else if (const auto* picture = dynamic_cast<const TQtImage*>(&source); picture != nullptr && IsMaskedPicture(source)) {
        std::unique_ptr<TBitmap> mask = picture->CreateMask();
        ApplyMask(*mask);
    }
}

void TGIFSubImage::ApplyMask(TBitmap& mask)
{
    // The pixels are about to change: the rendered picture no longer shows them.
    FreeFrameBitmap();
    FreeTransparencyMask();
    localTable_->SortByUsage();
    const int count = localTable_->EntryCount();
    if (count == 0 || count >= 256) {
        return;  // no room for a transparent colour
    }
    const int transparent = localTable_->AddColor(clBlack);
    TDIBReader reader(mask, TPixelFormat::pf8bit);
    const int width = std::min(FrameWidth(), mask.Width());
    const int height = std::min(FrameHeight(), mask.Height());
    bool used = false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* marks = reader.DIBRow(y);
        uint8_t* pixels = WritablePixelRow(y);
        for (int x = 0; x < width; ++x) {
            if (marks[x] != 0) {
                pixels[x] = static_cast<uint8_t>(transparent);
                used = true;
            }
        }
    }
    if (!used) {
        localTable_->DeleteColor(transparent);
        return;
    }
    auto* control = new TGIFGraphicControlExtension(this);
    extensions_->AppendItem(control);
    control->SetTransparentColorFlag(true);
    control->SetTransparentColorIndex(transparent);
}
