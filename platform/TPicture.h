#pragma once

#include "platform/Clipboard.h"
#include "platform/TGraphic.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

// A picture format the container can load: files with this extension (lower case, no dot) are
// read by a graphic made by the factory.
struct TFileFormat {
    std::string Extension;
    std::string Description;
    std::string GraphicClassName;
    TGraphicFactory Factory;
};

// A picture class registered for a clipboard format.
struct TClipboardGraphicFormat {
    TClipboardFormat Format = 0;
    std::string GraphicClassName;
    TGraphicFactory Factory;
};

// Holds one graphic of any registered kind. LoadFromFile picks the class by the file's extension
// among the registered formats (bitmaps, JPEG, icons, SVG pictures and whatever Qt's image
// plug-ins read are registered from the start; GIF registers itself when the program starts).
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    const char* ClassName() const override { return "TPicture"; }

    TGraphic* Graphic() const { return graphic_.get(); }
    // Takes the graphic over (nullptr empties the picture).
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    // The graphic as a bitmap; a picture holding something else is replaced by an empty bitmap.
    class TBitmap& Bitmap();

    int Width() const;
    int Height() const;

    // Raises EInvalidGraphic "Unknown picture file extension (.ext)" when no format claims the
    // extension; errors of reading the file or decoding it pass on, and the picture keeps what
    // it had.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

    // A copy of another picture's graphic, or of a graphic (of a class registered here).
    void Assign(const TPersistent* source) override;

    // Clipboard: whether a picture class is registered for the format, and loading one from
    // clipboard data (TGraphic::LoadFromClipboardFormat of a new graphic of that class; the
    // picture keeps what it had when that fails). CF_BITMAP is registered from the start.
    static bool SupportsClipboardFormat(TClipboardFormat format);
    void LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, const HPALETTE& palette);

    TNotifyEvent OnChange;

    // The registry. Registering an extension again replaces the earlier format (so GIF's own class
    // takes over from any other reader). Extensions are matched without regard to case.
    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   TGraphicFactory factory);
    static void RegisterClipboardFormat(TClipboardFormat format, TGraphicFactory factory);
    // Removes every file and clipboard format whose graphics are of this class.
    static void UnregisterGraphicClass(const std::string& graphicClassName);
    static std::vector<TFileFormat> FileFormats();
    static std::vector<TClipboardGraphicFormat> ClipboardFormats();
    // A new graphic for a file name's extension, or nullptr when no format claims it.
    static std::unique_ptr<TGraphic> CreateForFileName(const std::string& fileName);
    // A new graphic registered for the clipboard format, or nullptr.
    static std::unique_ptr<TGraphic> CreateForClipboardFormat(TClipboardFormat format);
    // The open-dialog filter in Qt's form: all formats together first, then each description with
    // its extensions, e.g. "All (*.bmp *.jpg);;Bitmaps (*.bmp);;JPEG Image File (*.jpg)".
    static std::string GraphicFilter();
    // The lower-case extension of a file name without the dot ("" when it has none).
    static std::string ExtensionOf(const std::string& fileName);

private:
    void Changed();

    std::unique_ptr<TGraphic> graphic_;
};
