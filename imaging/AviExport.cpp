#include "imaging/AviExport.h"

#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/ReduceToPalette.h"
#include "platform/AviError.h"
#include "platform/AviWriter.h"
#include "platform/TBitmap.h"
#include "platform/TPackedDib.h"

#include <cstring>
#include <memory>

namespace {

bool HasLocalTables(const TGIFImage& image)
{
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        if (image.FrameList().FrameAt(i)->LocalTable().EntryCount() > 0) {
            return true;
        }
    }
    return false;
}

// The frame's pixels as an 8-bit bitmap of the frame's size: its indices over its active colour
// table, or, when the stream is to use the 216-colour cube, its colours dithered onto the cube.
std::unique_ptr<TBitmap> FrameBitmap8(TGIFSubImage& frame, bool toCube)
{
    const int width = frame.FrameWidth();
    const int height = frame.FrameHeight();
    const TGIFColorMap& table = frame.ActiveTable();
    auto bitmap = std::make_unique<TBitmap>();
    if (!toCube) {
        bitmap->SetPixelFormat(TPixelFormat::pf8bit);
        bitmap->SetPalette(table.MakePaletteHandle());
        bitmap->SetSize(width, height);
        if (!frame.IsBlank()) {
            for (int y = 0; y < height; ++y) {
                std::memcpy(bitmap->ScanLine(y), frame.PixelRow(y), static_cast<size_t>(width));
            }
        }
        return bitmap;
    }
    TBitmap colors;
    colors.SetPixelFormat(TPixelFormat::pf24bit);
    colors.SetSize(width, height);
    const TGIFColor* entries = table.Entries();
    for (int y = 0; !frame.IsBlank() && y < height; ++y) {
        const uint8_t* source = frame.PixelRow(y);
        uint8_t* row = colors.ScanLine(y);
        for (int x = 0; x < width; ++x, row += 3) {
            // An index past the table's end shows black, as in any 8-bit bitmap.
            const TGIFColor color = source[x] < table.EntryCount() ? entries[source[x]] : TGIFColor{};
            row[0] = color.Blue;
            row[1] = color.Green;
            row[2] = color.Red;
        }
    }
    return ReduceToPalette(colors, crWebSafe216, dtFloydSteinberg, 8);
}

}  // namespace

int AviExportDelay(const TGIFImage& animation)
{
    bool localTable = false;
    int delay = 0;
    for (int i = 0; i < animation.FrameList().ItemCount(); ++i) {
        const TGIFSubImage* frame = animation.FrameList().FrameAt(i);
        if (frame->LocalTable().EntryCount() > 0) {
            localTable = true;
        }
        if (frame->ControlExtension() != nullptr) {
            delay = frame->ControlExtension()->DelayTime();
        }
        if (localTable && delay > 0) {
            break;
        }
    }
    return delay > 0 ? delay : 1;
}

void ExportAvi(const TGIFImage& animation, const std::string& fileName, const TAviExportStep& step)
{
    // A copy of its own, so that nothing the export does to frames reaches the animation, and so
    // that the animation may change while the editor lets events through between frames.
    TGIFImage work;
    work.Assign(&animation);
    TAviWriter writer(fileName);

    const int count = work.FrameList().ItemCount();
    if (count == 0 || work.FrameList().FrameAt(0)->FrameWidth() == 0 ||
        work.FrameList().FrameAt(0)->FrameHeight() == 0) {
        throw EAviError(TAviError::aeBitmapInfo);
    }
    const bool toCube = HasLocalTables(work);
    TGIFSubImage* first = work.FrameList().FrameAt(0);
    // Frame 0 decides the picture size and the colour table of the whole stream; every sample is
    // drawn into this one picture.
    TPackedDib picture = TPackedDib::FromBitmap8(*FrameBitmap8(*first, toCube));
    const size_t imageBytes = static_cast<size_t>(picture.RowBytes()) * static_cast<size_t>(picture.Height());

    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = static_cast<uint32_t>(AviExportDelay(work));
    info.dwRate = AviExportRate;
    info.dwSuggestedBufferSize = static_cast<uint32_t>(imageBytes);
    info.rcFrame = TRect{0, 0, work.GetWidth(), work.GetHeight()};
    writer.CreateStream(info);
    writer.SetFormat(picture.Data(), picture.HeaderSize());

    const uint8_t black = static_cast<uint8_t>(picture.Palette()->NearestIndex(0, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (step) {
            step(i);
        }
        TGIFSubImage* frame = work.FrameList().FrameAt(i);
        if (frame->IsBlank()) {
            continue;
        }
        picture.Fill(black);
        picture.Draw(*FrameBitmap8(*frame, toCube), frame->FrameLeft() - first->FrameLeft(),
                     frame->FrameTop() - first->FrameTop());
        writer.Write(static_cast<uint32_t>(i), picture.Bits(), imageBytes);
    }
    writer.Close();
}
