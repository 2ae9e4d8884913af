#pragma once

#include "gif/TGIFExtensionList.h"
#include "gif/TGIFItem.h"
#include "gif/TGIFLocalColorMap.h"
#include "platform/Geometry.h"
#include "platform/Palette.h"
#include "platform/Stream.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TBitmap;
class TCanvas;
class TGraphic;
class TGIFColorMap;
class TGIFExtension;
class TGIFGraphicControlExtension;
class TKeptImageData;

// The first byte of every image descriptor.
constexpr uint8_t ImageSeparatorByte = 0x2C;

// The image descriptor, field for field as in the stream.
struct TGIFImageDescriptor {
    uint8_t ImageSeparator = ImageSeparatorByte;
    uint16_t ImageLeftPosition = 0;
    uint16_t ImageTopPosition = 0;
    uint16_t ImageWidth = 0;
    uint16_t ImageHeight = 0;
    uint8_t PackedFields = 0;
};

// Packed fields of the image descriptor.
constexpr uint8_t idLocalColorTable = 0x80;
constexpr uint8_t idInterlaced = 0x40;
constexpr uint8_t idSort = 0x20;
constexpr uint8_t idReserved = 0x18;
constexpr uint8_t idColorTableSize = 0x07;

// What writing one frame needs to know of the whole document, worked out once per save so that
// saving stays linear in the number of frames.
struct TGIFFrameWriting {
    // Frames on the global table are encoded for the widest table of the document.
    int GlobalBitsPerPixel = 0;
    // The animation's one looping extension has been written; later ones are left out.
    bool LoopWritten = false;
};

// A frame's image data coded ahead of writing, so that frames can be coded side by side, with the
// warnings the coding raised and its failure (reported, and thrown, when the frame is written, in
// frame order: the partial file a failed save leaves is the same as when frames are coded in turn).
struct TGIFCodedImage {
    TMemoryStream Data;
    std::vector<std::pair<uint8_t, std::string>> Warnings;
    std::exception_ptr Failure;
};

// One frame: its place on the logical screen, its local colour table, its pixels (one colour index
// per byte, rows from the top) and the extension blocks that precede it in the stream.
class TGIFSubImage : public TGIFItem {
public:
    explicit TGIFSubImage(TGIFImage* ownerImage);
    ~TGIFSubImage() override;
    const char* ClassName() const override { return "TGIFSubImage"; }

    void Assign(const TPersistent* source) override;
    StreamVersion RequiredVersion() const override;
    void LoadFromStream(TStream& stream) override;
    // The frame alone: what it needs of the document is worked out here.
    void SaveToStream(TStream& stream) override;
    // Extensions other readers would take in place of the ones edited are left out (graphic
    // control blocks other than ControlExtension, looping extensions after the first, blocks under
    // a looping name that were not read as one), and so are comments without text, which some
    // readers cannot step over.
    void SaveToStream(TStream& stream, TGIFFrameWriting& writing);
    // The same with the image data coded already (CodeImageData).
    void SaveToStream(TStream& stream, TGIFFrameWriting& writing, const TGIFCodedImage* coded);
    // Codes the pixels as writing does, changing nothing: frames may be coded on several threads
    // at once. The packed fields must be prepared first (PreparePackedFields), since they say
    // whether the rows are interlaced. A failure is kept in `coded`, not thrown.
    void CodeImageData(TGIFCodedImage& coded, int globalBitsPerPixel) const;

    // Bounds: 1 left, 2 top, 3 width, 4 height.
    int FrameBound(int which) const;
    void SetFrameBound(int which, int value);
    int FrameLeft() const { return descriptor_.ImageLeftPosition; }
    int FrameTop() const { return descriptor_.ImageTopPosition; }
    int FrameWidth() const { return descriptor_.ImageWidth; }
    int FrameHeight() const { return descriptor_.ImageHeight; }
    void SetFrameLeft(int value) { SetFrameBound(1, value); }
    void SetFrameTop(int value) { SetFrameBound(2, value); }
    void SetFrameWidth(int value) { SetFrameBound(3, value); }
    void SetFrameHeight(int value) { SetFrameBound(4, value); }
    // Moves and sizes the frame; a new size replaces the pixels with zeroes, and a frame that
    // leaves the logical screen enlarges it.
    void SetFrameBounds(int left, int top, int width, int height);
    TRect FrameRect() const;

    TGIFImageDescriptor& ImageDescriptor() { return descriptor_; }
    const TGIFImageDescriptor& ImageDescriptor() const { return descriptor_; }
    bool IsInterlaced() const { return (descriptor_.PackedFields & idInterlaced) != 0; }
    void PreparePackedFields();

    TGIFLocalColorMap& LocalTable() { return *localTable_; }
    const TGIFLocalColorMap& LocalTable() const { return *localTable_; }
    // The table the pixels index: the global one when this frame has none of its own.
    TGIFColorMap& ActiveTable() const;

    TGIFExtensionList& ExtensionItems() { return *extensions_; }
    const TGIFExtensionList& ExtensionItems() const { return *extensions_; }
    TGIFGraphicControlExtension* ControlExtension() const { return controlExtension_; }
    void SetControlExtension(TGIFGraphicControlExtension* extension) { controlExtension_ = extension; }
    bool HasTransparency() const { return hasTransparency_; }
    void SetHasTransparency(bool value) { hasTransparency_ = value; }

    // Pixels. The buffer is shared, not copied, by copies of the frame and by snapshots of the
    // document (the editor's undo history, the whole-animation operations); the frame copies it
    // before its first write while anyone else holds it, so a snapshot never changes behind its
    // holder's back. Reading goes through the const accessors, writing through the Writable ones.
    using TPixels = std::vector<uint8_t>;
    using TSharedPixels = std::shared_ptr<const TPixels>;
    bool IsBlank() const;
    const uint8_t* PixelBuffer() const { return pixels_ ? pixels_->data() : nullptr; }
    size_t PixelBufferSize() const { return pixels_ ? pixels_->size() : 0; }
    uint8_t* WritablePixelBuffer();
    // Zeroes, one per pixel of the frame's size, in a buffer of the frame's own.
    void AllocatePixels();
    void FreePixels();
    void EnsurePixels();
    // A row of the frame; a frame of some size without a buffer gets one of zeroes first.
    const uint8_t* PixelRow(int y) const;
    uint8_t* WritablePixelRow(int y);
    uint8_t PixelAt(int x, int y) const;
    // The buffer itself, to be shared by a snapshot; nullptr when the frame has none.
    const TSharedPixels& SharedPixels() const { return pixels_; }
    // Takes a buffer of FrameWidth x FrameHeight indices to share (it is copied on the frame's
    // first write); a buffer of another size is copied into one of the right size instead.
    void SharePixels(const TSharedPixels& pixels);
    // Image data coded ahead of saving (see TKeptImageData): the next save of the frame list writes
    // it, if it was coded from this frame's buffer as the writer would code it, and then lets it
    // go (a document kept open would otherwise hold its file twice). Any change to the pixels
    // drops it. Not copied with the frame.
    void KeepImageData(std::shared_ptr<const TKeptImageData> kept);
    void DropKeptImageData() { keptImageData_.reset(); }
    const TKeptImageData* KeptImageData() const { return keptImageData_.get(); }

    void ClearFrame();

    // --- optimisation (imaging/FrameOptimization.cpp) ---
    // Cuts the fully transparent borders off a transparent frame; clears a frame with nothing else.
    void TrimTransparentEdges();
    // Keeps only the part `kept` of the frame (in its own coordinates, inside it).
    void CropTo(const TRect& kept);
    // Makes transparent the pixels that show the same colour as reference's below them.
    void BlankUnchangedPixels(TGIFSubImage* reference);
    // A colour index this frame can make transparent without changing any pixel it shows.
    int PickTransparentIndex();

    // Rendering caches; rendering builds them, every change that alters what they show drops them.
    HPALETTE FramePalette();
    void SetFramePalette(HPALETTE palette);
    HPALETTE& FramePaletteHandle() { return framePaletteHandle_; }
    std::unique_ptr<TBitmap>& FrameBitmap() { return frameBitmap_; }
    std::unique_ptr<TBitmap>& TransparencyMask() { return transparencyMask_; }
    bool MaskStale() const { return maskStale_; }
    void SetMaskStale(bool value) { maskStale_ = value; }
    void FreeFrameBitmap();
    void FreeTransparencyMask();

    // --- rendering and drawing (imaging/FrameRendering.cpp, imaging/FrameDrawing.cpp) ---
    // The cached bitmap of the frame, rendered first when absent; nullptr for a blank frame or
    // when a progress handler cancelled the rendering.
    TBitmap* GetFrameBitmap();
    // Renders again when the mask is stale; whether the frame has a transparency mask.
    bool HasTransparencyMask();
    // Draws the frame bitmap stretched into rect, through its mask when masked and it has one.
    void DrawFrame(TCanvas& canvas, const TRect& rect, bool masked);
    // The same after mapping the frame's place on the logical screen into rect.
    void DrawFrameScaled(TCanvas& canvas, const TRect& rect, bool masked);
    TRect ScaleFrameRect(const TRect& rect) const;
    void ReplaceBitmap(TGraphic* graphic);

private:
    // After decoding: pixels past the frame's table get black entries to show (LoadFromStream).
    void GiveEveryPixelAColor();
    void RenderWithProgress();
    void ReportRenderingRow(int row);
    // Builds the bitmap (and the mask when it is stale): indices as they are, or dithered to the
    // colour cube.
    void Render(bool dithered);
    void CopyFrame(const TGIFSubImage& source);
    // Conversion of pictures into this frame (imaging/FrameConversion.cpp).
    void ConvertBitmap(const TBitmap& source);
    void ConvertGraphic(const TGraphic& source);
    void ApplyMask(TBitmap& mask);
    void DecodeImageData(TStream& stream);
    using TCodingWarning = std::function<void(uint8_t severity, const std::string& message)>;
    void EncodeImageData(TStream& stream, int globalBitsPerPixel, const TCodingWarning& onWarning) const;
    bool WritesExtension(const TGIFExtension& extension, TGIFFrameWriting& writing) const;

    std::unique_ptr<TBitmap> frameBitmap_;
    std::unique_ptr<TBitmap> transparencyMask_;  // 1 bit per pixel
    bool maskStale_ = true;
    HPALETTE framePaletteHandle_;
    TSharedPixels pixels_;
    // The buffer was made by this frame (as a changeable vector), so it may be written in place
    // once nobody else holds it; a buffer taken from elsewhere is always copied before a write.
    bool pixelsOwned_ = false;
    std::shared_ptr<const TKeptImageData> keptImageData_;
    std::unique_ptr<TGIFLocalColorMap> localTable_;
    TGIFImageDescriptor descriptor_;
    std::unique_ptr<TGIFExtensionList> extensions_;
    bool hasTransparency_ = false;
    TGIFGraphicControlExtension* controlExtension_ = nullptr;
};
