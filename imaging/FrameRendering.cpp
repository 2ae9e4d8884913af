// Rendering of a frame's pixels into its cached bitmap (and transparency mask): colour indices
// copied as they are with the frame's palette, or dithered to the 216-colour cube for displays
// that cannot show arbitrary palettes.

#include "gif/GIFException.h"
#include "gif/TGIFColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/TDIBWriter.h"
#include "imaging/TFloydSteinbergDitherer.h"
#include "imaging/TNetscapeColorLookup.h"
#include "platform/Exceptions.h"
#include "platform/MulDiv.h"
#include "platform/TBitmap.h"
#include "platform/TThread.h"
#include "platform/TThreadList.h"

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Frames above this many pixels start as 1-bit bitmaps, so that the bitmap never holds a second
// full-size copy while the DIB is built.
constexpr int64_t LargeFramePixels = 500000;

// Transparency masks: one bit per pixel, most significant bit first, rows padded to 16 bits.
class MaskBuilder {
public:
    MaskBuilder(int width, int height, bool wanted)
        : width_(width), height_(height), stride_(((width + 15) / 16) * 2),
          bits_(wanted ? static_cast<size_t>(stride_) * static_cast<size_t>(height) : 0)
    {
    }
    bool Wanted() const { return !bits_.empty(); }
    void Set(int x, int y)
    {
        bits_[static_cast<size_t>(y) * static_cast<size_t>(stride_) + static_cast<size_t>(x / 8)] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
        used_ = true;
    }
    // The monochrome mask bitmap (palette black, white; 1 = transparent), or nothing when no pixel
    // was transparent.
    std::unique_ptr<TBitmap> Build() const
    {
        if (!used_) {
            return nullptr;
        }
        auto mask = std::make_unique<TBitmap>();
        mask->SetPixelFormat(TPixelFormat::pf1bit);
        mask->SetPalette(CreatePalette({TPaletteEntry{0, 0, 0, 0}, TPaletteEntry{255, 255, 255, 0}}));
        mask->SetSize(width_, height_);
        const size_t rowBytes = static_cast<size_t>((width_ + 7) / 8);
        for (int y = 0; y < height_; ++y) {
            std::memcpy(mask->ScanLine(y), &bits_[static_cast<size_t>(y) * static_cast<size_t>(stride_)], rowBytes);
        }
        return mask;
    }

private:
    int width_;
    int height_;
    int stride_;
    std::vector<uint8_t> bits_;
    bool used_ = false;
};

// Colours of a frame's active table by index. Indices past the table's end take the colour the
// table answers for them (entry 0, with the table's warning, given once per index).
class FrameColors {
public:
    explicit FrameColors(const TGIFColorMap& table) : table_(table) {}
    const TGIFColor& operator[](uint8_t index)
    {
        if (!known_[index]) {
            colors_[index] = index < table_.EntryCount() ? table_.Entries()[index] : ColorToGIFColor(table_.ColorAt(index));
            known_[index] = true;
        }
        return colors_[index];
    }

private:
    const TGIFColorMap& table_;
    std::array<TGIFColor, 256> colors_{};
    std::array<bool, 256> known_{};
};

// What the row writers need of a frame: its pixels, their transparent index when a mask is being
// built, and the progress report made before each row.
struct RowSource {
    const uint8_t* pixels;
    int width;
    int height;
    uint8_t transparent;
    std::function<void(int row)> reportRow;

    const uint8_t* Row(int y) const { return pixels + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// The frame's indices as they are; transparent pixels also go to the mask.
void WriteIndexRows(const RowSource& source, TDIBWriter& writer, MaskBuilder& mask)
{
    for (int y = 0; y < source.height; ++y) {
        source.reportRow(y);
        const uint8_t* row = source.Row(y);
        std::memcpy(writer.DIBRow(y), row, static_cast<size_t>(source.width));
        if (mask.Wanted()) {
            for (int x = 0; x < source.width; ++x) {
                if (row[x] == source.transparent) {
                    mask.Set(x, y);
                }
            }
        }
    }
}

// The frame's colours dithered to the colour cube; transparent pixels go to the mask instead.
void WriteDitheredRows(const RowSource& source, const TGIFColorMap& table, const HPALETTE& palette, TDIBWriter& writer,
                       MaskBuilder& mask)
{
    FrameColors colors(table);
    uint8_t fill = 0;
    if (mask.Wanted()) {
        // Under transparent pixels the DIB holds the cube entry just past the transparent colour's;
        // a masked copy never shows it.
        const TGIFColor& c = colors[source.transparent];
        fill = static_cast<uint8_t>((MulDiv(36, c.Red, 51) + MulDiv(6, c.Green, 51) + c.Blue / 51 + 1) % 256);
    }
    TNetscapeColorLookup lookup(palette);
    TFloydSteinbergDitherer ditherer(source.width, lookup);
    for (int y = 0; y < source.height; ++y) {
        source.reportRow(y);
        uint8_t* out = writer.DIBRow(y);
        const uint8_t* row = source.Row(y);
        if (mask.Wanted()) {
            std::memset(out, fill, static_cast<size_t>(source.width));
        }
        // Serpentine order: the ditherer says which column comes next.
        while (ditherer.ScanColumn() >= 0 && ditherer.ScanColumn() < source.width) {
            const int x = ditherer.ScanColumn();
            const uint8_t index = row[x];
            if (mask.Wanted() && index == source.transparent) {
                mask.Set(x, y);
                ditherer.SkipPixel();
                continue;
            }
            const TGIFColor& c = colors[index];
            uint8_t r = 0;
            uint8_t g = 0;
            uint8_t b = 0;
            out[x] = ditherer.DitherPixel(c.Red, c.Green, c.Blue, r, g, b);
        }
        ditherer.NextRow();
    }
}

} // namespace

TBitmap* TGIFSubImage::GetFrameBitmap()
{
    TGIFImage* image = OwnerImage();
    TBitmap* result = nullptr;
    bool notifyChange = false;
    {
        // Painter threads render ahead while the main thread draws: rendering touches the
        // document's palette caches, so it happens under the painter list's lock.
        std::unique_ptr<TThreadList<TGIFPainter*>::Guard> lock;
        if (image != nullptr) {
            lock = std::make_unique<TThreadList<TGIFPainter*>::Guard>(image->PainterList());
        }
        if (!frameBitmap_ && !IsBlank()) {
            RenderWithProgress();
            notifyChange = image != nullptr && frameBitmap_ && image->PaletteModified;
        }
        result = frameBitmap_.get();
    }
    if (notifyChange) {
        // Change handlers belong to the main thread; a painter thread hands the notice over, with
        // the lock released so that the main thread can take it meanwhile.
        TThread::Synchronize([image, this] { image->Changed(this); });
    }
    return result;
}

void TGIFSubImage::RenderWithProgress()
{
    TGIFImage* image = OwnerImage();
    const auto progress = [&](TProgressStage stage, int percent) {
        if (image != nullptr) {
            image->Progress(this, stage, static_cast<uint8_t>(percent), stage == TProgressStage::psEnding && image->PaletteModified,
                            TRect{}, "Rendering...");
        }
    };
    try {
        progress(TProgressStage::psStarting, 0);
        Render(image != nullptr && image->UsesDisplayDither());
    } catch (const EAbort&) {
        // The user cancelled through the progress handler: no bitmap, and nothing to report.
        frameBitmap_.reset();
        progress(TProgressStage::psEnding, 0);
        return;
    } catch (...) {
        frameBitmap_.reset();
        progress(TProgressStage::psEnding, 0);
        throw;
    }
    progress(TProgressStage::psEnding, 100);
}

void TGIFSubImage::ReportRenderingRow(int row)
{
    if (row % 32 == 0 && OwnerImage() != nullptr) {
        OwnerImage()->Progress(this, TProgressStage::psRunning, static_cast<uint8_t>(MulDiv(row, 100, FrameHeight())),
                               false, TRect{}, "Rendering...");
    }
}

void TGIFSubImage::Render(bool dithered)
{
    // Only called for frames that are not blank.
    const int width = FrameWidth();
    const int height = FrameHeight();
    auto bitmap = std::make_unique<TBitmap>();
    if (static_cast<int64_t>(width) * height > LargeFramePixels) {
        bitmap->SetPixelFormat(TPixelFormat::pf1bit);
    }
    const HPALETTE palette = FramePalette();
    // A mask that exists is still right: what drops the bitmap (another palette, dithering, sorted
    // tables) leaves the transparent pixels where they are, and what moves them drops the mask.
    MaskBuilder mask(width, height, maskStale_ && hasTransparency_ && !transparencyMask_ && controlExtension_ != nullptr);
    const RowSource source{PixelBuffer(), width, height,
                           mask.Wanted() ? static_cast<uint8_t>(controlExtension_->TransparentColorIndex()) : uint8_t{0},
                           [this](int row) { ReportRenderingRow(row); }};
    TDIBWriter writer(*bitmap, palette, height, width, TPixelFormat::pf8bit);
    if (dithered) {
        WriteDitheredRows(source, ActiveTable(), palette, writer, mask);
    } else {
        WriteIndexRows(source, writer, mask);
    }
    writer.CommitToBitmap();
    frameBitmap_ = std::move(bitmap);
    // Only a render that ran to its end settles the mask; a cancelled one leaves it to the next.
    if (mask.Wanted()) {
        transparencyMask_ = mask.Build();
    }
    maskStale_ = false;
}

bool TGIFSubImage::HasTransparencyMask()
{
    if (maskStale_ && hasTransparency_) {
        TGIFImage* image = OwnerImage();
        std::unique_ptr<TThreadList<TGIFPainter*>::Guard> lock;
        if (image != nullptr) {
            lock = std::make_unique<TThreadList<TGIFPainter*>::Guard>(image->PainterList());
        }
        FreeFrameBitmap();
        GetFrameBitmap();
    }
    return transparencyMask_ != nullptr;
}
