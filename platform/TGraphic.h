#pragma once

#include "platform/Geometry.h"
#include "platform/Palette.h"
#include "platform/TPersistent.h"

#include <cstdint>
#include <functional>
#include <string>

class TCanvas;
class TStream;
struct TClipboardData;
using TClipboardFormat = uint16_t;

enum class TProgressStage { psStarting, psRunning, psEnding };

using TNotifyEvent = std::function<void(TObject* sender)>;
using TProgressEvent = std::function<void(TObject* sender, TProgressStage stage, uint8_t percentDone,
                                          bool redrawNow, const TRect& rect, const std::string& message)>;

// A picture of any kind: it knows its size, draws itself on a canvas, reads and writes its file
// form, and tells its owner when it changed or how far a long operation has come.
class TGraphic : public TPersistent {
public:
    const char* ClassName() const override { return "TGraphic"; }

    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;

    bool Empty() const { return GetEmpty(); }
    int Width() const { return GetWidth(); }
    int Height() const { return GetHeight(); }
    virtual bool GetEmpty() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void SetWidth(int value) = 0;
    virtual void SetHeight(int value) = 0;

    virtual HPALETTE GetPalette() { return nullptr; }
    virtual void SetPalette(HPALETTE) {}

    virtual bool GetTransparent() const { return transparent_; }
    virtual void SetTransparent(bool value);

    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName);

    // Clipboard form (platform/Clipboard.h). Save fills in the format, data and palette that the
    // clipboard places for this picture (by default a bitmap of it) and may place further formats
    // of its own first. Load rebuilds the picture from such data, taking it from the clipboard
    // when data is empty; by default a CF_BITMAP is assigned to the picture through a TBitmap,
    // and other formats fail with "Unsupported clipboard format".
    virtual void SaveToClipboardFormat(TClipboardFormat& format, TClipboardData& data, HPALETTE& palette);
    virtual void LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data,
                                         const HPALETTE& palette);

    bool Modified = false;
    bool PaletteModified = false;
    TNotifyEvent OnChange;
    TProgressEvent OnProgress;

    // Marks the graphic modified and tells the OnChange handler.
    virtual void Changed(TObject* sender);
    // Passes a progress report to the OnProgress handler, when there is one.
    virtual void Progress(TObject* sender, TProgressStage stage, uint8_t percentDone, bool redrawNow,
                          const TRect& rect, const std::string& message);

private:
    bool transparent_ = false;
};
