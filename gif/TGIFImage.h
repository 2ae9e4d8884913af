#pragma once

#include "gif/PlaybackOptions.h"
#include "gif/PlaybackPosition.h"
#include "gif/ReductionKinds.h"
#include "gif/StreamVersion.h"
#include "gif/TGIFHeader.h"
#include "gif/TGIFImageList.h"
#include "imaging/OptimizeFlags.h"
#include "platform/TGraphic.h"
#include "platform/TThread.h"
#include "platform/TThreadList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TBitmap;
class TClock;
class TGIFGlobalColorMap;
class TGIFPainter;
class TGIFSubImage;

using TGIFWarning = std::function<void(TObject* sender, uint8_t severity, const std::string& message)>;
using TGIFPainterEvent = std::function<void(TGIFPainter* painter)>;

// The animation document: logical screen and global colour table (ScreenHeader), the frames in
// display order (FrameList), and the settings used when pictures become frames and when the
// document is played.
class TGIFImage : public TGraphic {
public:
    TGIFImage();
    ~TGIFImage() override;
    const char* ClassName() const override { return "TGIFImage"; }

    // --- TGraphic ---
    void Assign(const TPersistent* source) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;
    bool GetEmpty() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    HPALETTE GetPalette() override;
    void SetPalette(HPALETTE palette) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    bool Equals(const TObject* other) const { return other == this; }

    // --- structure ---
    TGIFImageList& FrameList() { return *frames_; }
    const TGIFImageList& FrameList() const { return *frames_; }
    TGIFHeader& ScreenHeader() { return *header_; }
    const TGIFHeader& ScreenHeader() const { return *header_; }
    TGIFGlobalColorMap& GlobalTable() { return header_->ColorTable(); }
    const TGIFGlobalColorMap& GlobalTable() const { return header_->ColorTable(); }

    void ClearDocument();
    // Appends a frame: a TGIFSubImage is taken over as it is, a graphic is converted into a new frame.
    int AddFrameFrom(TPersistent* source);

    // The animation's one looping extension: every looping extension the frames hold (brought by
    // opened files and videos) is dropped, and one with this count goes first among the first
    // frame's extensions. A document without frames is left as it is.
    void SetLoopExtension(int loopCount);

    StreamVersion RequiredVersion() const;
    int MaxBitsPerPixel() const;
    int MaxColorResolution() const;
    TColor BackgroundColorValue() const { return header_->BackgroundColorValue(); }

    // --- conversion settings ---
    TReductionKind ReductionMethod() const { return reductionMethod_; }
    void SetReductionMethod(TReductionKind value) { reductionMethod_ = value; }
    TDitherKind DitherMethod() const { return ditherMethod_; }
    void SetDitherMethod(TDitherKind value) { ditherMethod_ = value; }
    int ReductionDepth() const { return reductionDepth_; }
    void SetReductionDepth(int bits);

    // --- optimisation (imaging/DocumentOptimization.cpp) ---
    // One global table of the colours the frames use replaces every colour table.
    void OptimizeColorTables();
    // Shrinks the frames without changing what playback shows: the passes chosen by options.
    void OptimizeFrames(TOptimizeFlags options);

    // --- warnings ---
    virtual void ReportWarning(TObject* sender, uint8_t severity, const std::string& message);
    TGIFWarning OnWarningMessage;

    // --- rendering and playback state ---
    TPlaybackOptions PlaybackOptions() const { return playbackOptions_; }
    void SetPlaybackOptions(TPlaybackOptions options);
    bool UsesDisplayDither() const;
    int PlaybackSpeed() const { return playbackSpeed_; }
    void SetPlaybackSpeed(int value) { playbackSpeed_ = value; }
    int StillFrameIndex() const { return stillFrameIndex_; }
    void SetStillFrameIndex(int value) { stillFrameIndex_ = value; }
    TColor PaintBackground() const { return paintBackground_; }
    void SetPaintBackground(TColor value) { paintBackground_ = value; }
    // Thread priority of asynchronous painters.
    TThreadPriority PainterPriority() const { return painterPriority_; }
    void SetPainterPriority(TThreadPriority value) { painterPriority_ = value; }
    bool IsPainting() const { return isPainting_; }
    void SetIsPainting(bool value) { isPainting_ = value; }

    TThreadList<TGIFPainter*>& PainterList() { return painters_; }
    TGIFPainter* DrawPainter() const { return drawPainter_; }
    void SetDrawPainter(TGIFPainter* painter) { drawPainter_ = painter; }
    std::unique_ptr<TBitmap>& CachedBitmap() { return cachedBitmap_; }
    HPALETTE& GlobalPaletteHandle() { return globalPaletteHandle_; }

    TGIFPainterEvent OnPlayStart;
    TGIFPainterEvent OnFrameShow;
    TGIFPainterEvent OnFrameShown;
    TGIFPainterEvent OnPlayRepeat;
    TGIFPainterEvent OnPlayEnd;

    // Counts a frame's pixels against what a load may allocate, before they are allocated: in all
    // no more than the memory budget (MemoryBudget), and only so many more than the image data can
    // decode to (decodable), so that a file cut off inside a frame keeps it. A few bytes of header
    // can declare gigabytes; such a frame fails "Image too large to load".
    void ReserveFramePixels(uint64_t pixels, uint64_t decodable);

    // Stops the painter of Draw and drops the composite picture.
    void InvalidateRendering();
    // Stops every painter of the document and waits for threaded ones.
    void StopAllPainters();
    // Drops every rendering cache, as when the way frames are rendered changes.
    void ResetRendering();

    // --- playback (imaging/DocumentDrawing.cpp) ---
    // A new painter of this document, listed in PainterList and stored into *slot (when given),
    // suspended until StartPainting; nullptr for a document without frames or an empty rect.
    TGIFPainter* CreatePainter(TGIFPainter** slot, TCanvas* canvas, TPlaybackOptions options, const TRect& rect);
    // Stops the painter of Draw and returns once it has ended; drops the composite picture.
    void StopDrawing();
    // The next play Draw starts goes on from where a play of another version of this animation
    // stood (an edited copy replacing the one that played) instead of from the first frame: that
    // frame of this animation, over the screen its frames before it leave.
    void ResumePlayFrom(const TPlaybackPosition& position) { resumePlayFrom_ = position; }
    // Where the play of Draw stands, or the frame it ended on; frame -1 before it shows one.
    TPlaybackPosition PlayPosition();
    // For the painter of Draw, under the painter list's lock.
    void SetPlayPosition(const TPlaybackPosition& position) { playPosition_ = position; }
    // The clock the plays of Draw keep time by: the system's unless a test hands in its own.
    void SetPlaybackClock(TClock& clock) { playbackClock_ = &clock; }
    // The logical screen as last composed by playback, or with the first frame drawn on it.
    TBitmap* CompositeBitmap();

    // --- clipboard (gif/TGIFImage_Clipboard.cpp) ---
    // A GIF stream under GifClipFormat, placed in front of the composite bitmap filled in here.
    void SaveToClipboardFormat(TClipboardFormat& format, TClipboardData& data, HPALETTE& palette) override;
    void LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data,
                                 const HPALETTE& palette) override;

protected:
    void AssignTo(TPersistent* dest) const override;

private:
    void CopyDocument(const TGIFImage& source);
    // Tells painters still listed that the document is going away.
    void DetachPainters();
    // Makes changes of the composite picture changes of the document.
    void WireCompositeNotification(TBitmap& composite);
    // The play of Draw goes on from resumePlayFrom_, over the composite as the play starts it.
    void ResumeDrawPainter(TGIFPainter& painter, const TBitmap& composite);

    bool isPainting_ = false;
    bool inGetPalette_ = false;
    // What the load in progress has reserved, how many pixels its data could fill at most, and
    // how many of those reserved it cannot fill.
    uint64_t loadedPixelBytes_ = 0;
    uint64_t decodablePixels_ = 0;
    uint64_t undecodablePixels_ = 0;
    std::unique_ptr<TGIFImageList> frames_;
    std::unique_ptr<TGIFHeader> header_;
    HPALETTE globalPaletteHandle_;
    TThreadList<TGIFPainter*> painters_;
    TPlaybackOptions playbackOptions_ = DefaultPlaybackOptions;
    TReductionKind reductionMethod_ = crWebSafe216;
    int reductionDepth_ = 8;
    TDitherKind ditherMethod_ = dtNearest;
    std::unique_ptr<TBitmap> cachedBitmap_;
    TGIFPainter* drawPainter_ = nullptr;
    TThreadPriority painterPriority_ = TThreadPriority::tpNormal;
    int playbackSpeed_ = 100;
    int stillFrameIndex_ = -1;
    TColor paintBackground_ = clNone;
    std::optional<TPlaybackPosition> resumePlayFrom_;
    TPlaybackPosition playPosition_;
    TClock* playbackClock_ = nullptr;
};
