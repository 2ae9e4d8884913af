/*
 * Wraps one owned TGraphic and keeps a process-wide registry that maps lower-case file extensions
 * and clipboard formats to factories, each labelled with the class name of the object it makes.
 * The registry is built on first use from the built-in classes and Qt's image plug-ins, and every
 * access after that takes its mutex. Lookups copy a factory out under the lock and call it after
 * release. Loading, clipboard loading and Assign all build a new graphic completely before it
 * replaces the current one, and each replacement calls Changed, which fires OnChange.
 */
#include "platform/TPicture.h"

#include "platform/Exceptions.h"
#include "platform/TBitmap.h"
#include "platform/TIcon.h"
#include "platform/TJPEGImage.h"
#include "platform/TMetafile.h"
#include "platform/TQtImage.h"

#include <QImageReader>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace {

std::string Lower(std::string text)
{
    // The unsigned char cast keeps std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Nicer names for the formats Qt's plug-ins may offer; others are called "<EXT> Image".
std::string QtFormatDescription(const std::string& extension)
{
    static const std::map<std::string, std::string> names = {
        {"png", "Portable Network Graphics"}, {"webp", "WebP Image"},          {"tif", "TIFF Image"},
        {"tiff", "TIFF Image"},               {"tga", "Targa Image"},          {"pbm", "Portable Bitmap"},
        {"pgm", "Portable Graymap"},          {"ppm", "Portable Pixmap"},      {"xbm", "X11 Bitmap"},
        {"xpm", "X11 Pixmap"},                {"icns", "Apple Icon Image"},    {"wbmp", "Wireless Bitmap"},
        {"cur", "Cursors"},                   {"mng", "MNG Animation"},        {"jp2", "JPEG 2000 Image"},
        {"heic", "HEIF Image"},               {"heif", "HEIF Image"},          {"avif", "AVIF Image"},
    };
    const auto it = names.find(extension);
    if (it != names.end()) {
        return it->second;
    }
    std::string upper = extension;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // An unknown extension such as "xyz" gives "XYZ Image".
    return upper + " Image";
}

struct Registry {
    std::mutex lock;
    std::vector<TFileFormat> files;
    std::vector<TClipboardGraphicFormat> clipboard;

    // Later entries for the same extension replace earlier ones, so built-ins are protected only
    // by the skip list below.
    Registry()
    {
        AddFile("bmp", "Bitmaps", [] { return std::make_unique<TBitmap>(); });
        AddFile("jpg", "JPEG Image File", [] { return std::make_unique<TJPEGImage>(); });
        AddFile("jpeg", "JPEG Image File", [] { return std::make_unique<TJPEGImage>(); });
        AddFile("ico", "Icons", [] { return std::make_unique<TIcon>(); });
        AddFile("svg", "Scalable Vector Graphics", [] { return std::make_unique<TMetafile>(); });
        clipboard.push_back(TClipboardGraphicFormat{CF_BITMAP, "TBitmap", [] { return std::make_unique<TBitmap>(); }});
        // Whatever else Qt's image plug-ins read on this system (PNG, WebP, TIFF, ...). Formats
        // with a class of their own above, and GIF, which the document class reads, are left out.
        static const char* const own[] = {"bmp", "dib", "jpg", "jpeg", "jpe", "jfif", "gif", "ico", "svg", "svgz"};
        for (const QByteArray& format : QImageReader::supportedImageFormats()) {
            // Lower-cased so it compares with the skip list and matches the keys AddFile stores.
            const std::string extension = Lower(format.toStdString());
            if (std::find(std::begin(own), std::end(own), extension) != std::end(own)) {
                continue;
            }
            // Capturing extension by value gives each factory a TQtImage for its own format.
            AddFile(extension, QtFormatDescription(extension),
                    [extension] { return std::make_unique<TQtImage>(extension); });
        }
    }

    void AddFile(const std::string& extension, const std::string& description, TGraphicFactory factory)
    {
        // The factory is called once to learn its class name, and that object is discarded;
        // FactoryForClass and UnregisterGraphicClass search by this name.
        const std::string className = factory()->ClassName();
        TFileFormat format{Lower(extension), description, className, std::move(factory)};
        const auto it = std::find_if(files.begin(), files.end(), [&](const TFileFormat& f) { return f.Extension == format.Extension; });
        // One entry per extension: registering again replaces it in place and keeps its position
        // in GraphicFilter's order.
        if (it != files.end()) {
            *it = std::move(format);
        } else {
            files.push_back(std::move(format));
        }
    }
};

Registry& TheRegistry()
{
    // A function-local static is initialised once, even across threads, so the constructor needs
    // no lock.
    static Registry registry;
    return registry;
}

// File formats are searched before clipboard formats, and the first class-name match wins.
TGraphicFactory FactoryForClass(const std::string& className)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const TFileFormat& format : registry.files) {
        if (format.GraphicClassName == className) {
            return format.Factory;
        }
    }
    for (const TClipboardGraphicFormat& format : registry.clipboard) {
        if (format.GraphicClassName == className) {
            return format.Factory;
        }
    }
    return nullptr;
}

} // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed()
{
    if (OnChange) {
        OnChange(this);
    }
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    graphic_ = std::move(graphic);
    Changed();
}

TBitmap& TPicture::Bitmap()
{
    // Any graphic that is not a TBitmap, or none, is discarded for an empty bitmap, and OnChange
    // fires.
    auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get());
    if (bitmap == nullptr) {
        auto fresh = std::make_unique<TBitmap>();
        bitmap = fresh.get();
        graphic_ = std::move(fresh);
        Changed();
    }
    return *bitmap;
}

int TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }
int TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

void TPicture::LoadFromFile(const std::string& fileName)
{
    std::unique_ptr<TGraphic> graphic = CreateForFileName(fileName);
    if (!graphic) {
        throw EInvalidGraphic("Unknown picture file extension (." + ExtensionOf(fileName) + ")");
    }
    // Loaded before it replaces graphic_, so a failing load leaves the current picture.
    graphic->LoadFromFile(fileName);
    graphic_ = std::move(graphic);
    Changed();
}

void TPicture::SaveToFile(const std::string& fileName)
{
    if (graphic_) {
        graphic_->SaveToFile(fileName);
    }
}

void TPicture::Assign(const TPersistent* source)
{
    if (source == this) {
        return;
    }
    if (source == nullptr) {
        SetGraphic(nullptr);
        return;
    }
    const TGraphic* graphic = nullptr;
    // A picture source contributes its graphic; an empty picture empties this one.
    if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
        graphic = picture->Graphic();
        if (graphic == nullptr) {
            SetGraphic(nullptr);
            return;
        }
    } else {
        graphic = dynamic_cast<const TGraphic*>(source);
    }
    if (graphic == nullptr) {
        // Neither a picture nor a graphic, so the base class passes it to the source's AssignTo.
        TPersistent::Assign(source);
        return;
    }
    const TGraphicFactory factory = FactoryForClass(graphic->ClassName());
    // A graphic class with no registered factory raises EConvertError through AssignError.
    if (!factory) {
        AssignError(source);
    }
    // The copy is filled before SetGraphic, so a throwing Assign leaves the current graphic in
    // place.
    std::unique_ptr<TGraphic> copy = factory();
    copy->Assign(graphic);
    SetGraphic(std::move(copy));
}

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description, TGraphicFactory factory)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.AddFile(extension, description, std::move(factory));
}

void TPicture::RegisterClipboardFormat(TClipboardFormat clipboardFormat, TGraphicFactory factory)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // The factory runs under the lock to learn the class name stored with the entry.
    const std::string className = factory()->ClassName();
    auto& list = registry.clipboard;
    // Keyed by clipboard format: registering a format again replaces its entry.
    const auto it = std::find_if(list.begin(), list.end(), [&](const TClipboardGraphicFormat& f) { return f.Format == clipboardFormat; });
    TClipboardGraphicFormat format{clipboardFormat, className, std::move(factory)};
    if (it != list.end()) {
        *it = std::move(format);
    } else {
        list.push_back(std::move(format));
    }
}

void TPicture::UnregisterGraphicClass(const std::string& graphicClassName)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // Removes every file and clipboard entry for the class, however many extensions it had.
    registry.files.erase(std::remove_if(registry.files.begin(), registry.files.end(),
                                        [&](const TFileFormat& f) { return f.GraphicClassName == graphicClassName; }),
                         registry.files.end());
    registry.clipboard.erase(std::remove_if(registry.clipboard.begin(), registry.clipboard.end(),
                                            [&](const TClipboardGraphicFormat& f) { return f.GraphicClassName == graphicClassName; }),
                             registry.clipboard.end());
}

std::vector<TFileFormat> TPicture::FileFormats()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // Returns a copy, so callers can walk it without holding the lock.
    return registry.files;
}

std::vector<TClipboardGraphicFormat> TPicture::ClipboardFormats()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.clipboard;
}

std::unique_ptr<TGraphic> TPicture::CreateForFileName(const std::string& fileName)
{
    const std::string extension = ExtensionOf(fileName);
    TGraphicFactory factory;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        for (const TFileFormat& format : registry.files) {
            if (format.Extension == extension) {
                factory = format.Factory;
                break;
            }
        }
    }
    // A name without an extension yields nullptr even when an empty extension is registered.
    return factory && !extension.empty() ? factory() : nullptr;
}

std::unique_ptr<TGraphic> TPicture::CreateForClipboardFormat(TClipboardFormat clipboardFormat)
{
    TGraphicFactory factory;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        for (const TClipboardGraphicFormat& format : registry.clipboard) {
            if (format.Format == clipboardFormat) {
                factory = format.Factory;
                break;
            }
        }
    }
    return factory ? factory() : nullptr;
}

bool TPicture::SupportsClipboardFormat(TClipboardFormat format)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return std::any_of(registry.clipboard.begin(), registry.clipboard.end(),
                       [&](const TClipboardGraphicFormat& f) { return f.Format == format; });
}

void TPicture::LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, const HPALETTE& palette)
{
    std::unique_ptr<TGraphic> graphic = CreateForClipboardFormat(format);
    if (!graphic) {
        throw EInvalidGraphic("Unsupported clipboard format");
    }
    // Loaded before SetGraphic, so a failure keeps the current graphic.
    graphic->LoadFromClipboardFormat(format, data, palette);
    SetGraphic(std::move(graphic));
}

std::string TPicture::GraphicFilter()
{
    // With bmp, jpg and jpeg registered, this gives "All (*.bmp *.jpg *.jpeg);;Bitmaps
    // (*.bmp);;JPEG Image File (*.jpg *.jpeg)", because formats sharing a description form one
    // group.
    const std::vector<TFileFormat> formats = FileFormats();
    std::string all;
    std::vector<std::pair<std::string, std::string>> groups;  // description, patterns
    for (const TFileFormat& format : formats) {
        const std::string pattern = "*." + format.Extension;
        all += (all.empty() ? "" : " ") + pattern;
        const auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == format.Description; });
        if (it != groups.end()) {
            it->second += " " + pattern;
        } else {
            groups.emplace_back(format.Description, pattern);
        }
    }
    std::string filter = "All (" + all + ")";
    for (const auto& group : groups) {
        filter += ";;" + group.first + " (" + group.second + ")";
    }
    return filter;
}

std::string TPicture::ExtensionOf(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("/\\");
    const size_t dot = fileName.find_last_of('.');
    // A dot before the last slash or backslash belongs to a folder name, so "dir.v2/file" gives
    // "". "Photo.JPG" gives "jpg", and "name." gives "".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    return Lower(fileName.substr(dot + 1));
}
