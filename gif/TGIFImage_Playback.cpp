// Drawing and playback state of the document. Threaded playback builds on these hooks: a painter
// serves Draw, and every change that alters what is drawn goes through InvalidateRendering.

#include "gif/GIFRegistration.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFLocalColorMap.h"
#include "gif/TGIFSubImage.h"
#include "imaging/Palettes.h"
#include "platform/MulDiv.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"

#include <cstring>

bool TGIFImage::UsesDisplayDither() const
{
    return (playbackOptions_ & poDitherDisplay) != 0 &&
           ((playbackOptions_ & poDitherOnlyPaletted) == 0 || PalettedDisplay);
}

void TGIFImage::InvalidateRendering()
{
    cachedBitmap_.reset();
}

void TGIFImage::StopAllPainters()
{
    InvalidateRendering();
}

void TGIFImage::DetachPainters()
{
    TThreadList<TGIFPainter*>::Guard painters(painters_);
    painters->clear();
    drawPainter_ = nullptr;
}

void TGIFImage::ResetRendering()
{
    InvalidateRendering();
    SetPalette(nullptr);
    for (int i = 0; i < FrameList().ItemCount(); ++i) {
        TGIFSubImage* frame = FrameList().FrameAt(i);
        frame->FreeFrameBitmap();
        frame->SetFramePalette(nullptr);
    }
    // A single frame's colours are better kept as the global table, which every viewer honours.
    if (GlobalTable().EntryCount() == 0 && FrameList().ItemCount() == 1) {
        TGIFSubImage* frame = FrameList().FrameAt(0);
        GlobalTable().Assign(&frame->LocalTable());
        frame->LocalTable().ClearTable();
    }
}

void TGIFImage::SetPlaybackOptions(TPlaybackOptions options)
{
    if (options == playbackOptions_) {
        return;
    }
    playbackOptions_ = options;
    ResetRendering();
    Changed(this);
}

void TGIFImage::DrawFrameScaled(TGIFSubImage& frame, TCanvas& canvas, const TRect& rect)
{
    if (frame.IsBlank() || GetWidth() == 0 || GetHeight() == 0) {
        return;
    }
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
    bitmap.SetPalette(frame.FramePalette());
    bitmap.SetSize(frame.FrameWidth(), frame.FrameHeight());
    for (int y = 0; y < frame.FrameHeight(); ++y) {
        std::memcpy(bitmap.ScanLine(y), frame.PixelRow(y), static_cast<size_t>(frame.FrameWidth()));
    }
    const int w = rect.Width();
    const int h = rect.Height();
    const TRect target{rect.Left + MulDiv(frame.FrameLeft(), w, GetWidth()),
                       rect.Top + MulDiv(frame.FrameTop(), h, GetHeight()),
                       rect.Left + MulDiv(frame.FrameLeft() + frame.FrameWidth(), w, GetWidth()),
                       rect.Top + MulDiv(frame.FrameTop() + frame.FrameHeight(), h, GetHeight())};
    canvas.StretchDraw(target, bitmap);
}

void TGIFImage::Draw(TCanvas& canvas, const TRect& rect)
{
    if (isPainting_ || FrameList().ItemCount() == 0) {
        return;
    }
    isPainting_ = true;
    try {
        const int index = stillFrameIndex_ >= 0 && stillFrameIndex_ < FrameList().ItemCount() ? stillFrameIndex_ : 0;
        DrawFrameScaled(*FrameList().FrameAt(index), canvas, rect);
    } catch (...) {
        isPainting_ = false;
        throw;
    }
    isPainting_ = false;
}

void TGIFImage::AssignTo(TPersistent* dest) const
{
    auto* bitmap = dynamic_cast<TBitmap*>(dest);
    if (bitmap == nullptr || FrameList().ItemCount() == 0) {
        TGraphic::AssignTo(dest);
        return;
    }
    // The logical screen with the first frame drawn on it.
    auto* self = const_cast<TGIFImage*>(this);
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(GetWidth(), GetHeight());
    self->DrawFrameScaled(*self->FrameList().FrameAt(0), bitmap->Canvas(), TRect{0, 0, GetWidth(), GetHeight()});
}
