/*
 * Maps numbered clipboard formats onto Qt MIME types and batches writes to the system clipboard.
 * The registry gives each registered name a number and an ordered list of MIME types. TClipboard
 * collects data in pending_ between nested Open/Close pairs and builds a single QMimeData when the
 * outermost Close comes. Reads bypass pending_ and go straight to the system clipboard. Every
 * access goes through SystemClipboard, which yields null off the main thread or without a
 * QGuiApplication.
 */
#include "platform/Clipboard.h"

#include "platform/Exceptions.h"
#include "platform/TGraphic.h"
#include "platform/TPicture.h"
#include "platform/TThread.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <map>
#include <memory>

namespace {

// Numbers are handed out as this value plus the registry's size, and entries are never removed, so
// registrations get consecutive, unique numbers.
constexpr TClipboardFormat FirstRegisteredFormat = 0xC000;

struct RegisteredFormat {
    std::string name;
    // The list always ends with the name, so AddClipboardFormatMimeType can insert in front of its
    // last element.
    std::vector<std::string> mimeTypes;  // in the order they are offered; the name is last
};

// Registration happens at start-up on the main thread, like every clipboard access.
std::map<TClipboardFormat, RegisteredFormat>& Registry()
{
    // A function-local static, so it is built on first use, whichever call comes first.
    static std::map<TClipboardFormat, RegisteredFormat> registry;
    return registry;
}

// Qt's own picture type and the picture types other programs offer.
bool IsPictureMimeType(const QString& mime)
{
    return mime == QLatin1String("application/x-qt-image") || mime.startsWith(QLatin1String("image/"));
}

// The registered format offered under a MIME type, or 0.
TClipboardFormat RegisteredFormatOf(const QString& mime)
{
    // Searches formats in ascending number; the first whose list contains the type wins.
    const std::string type = mime.toStdString();
    for (const auto& [format, entry] : Registry()) {
        for (const std::string& candidate : entry.mimeTypes) {
            if (candidate == type) {
                return format;
            }
        }
    }
    return 0;
}

QClipboard* SystemClipboard()
{
    // The qobject_cast rejects a console-only QCoreApplication, so such a process gets null here
    // instead of calling clipboard() without a GUI.
    if (!IsMainThread() || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    return QGuiApplication::clipboard();
}

} // namespace

TClipboardFormat RegisterClipboardFormat(const std::string& name)
{
    auto& registry = Registry();
    // Names compare exactly, so registering the same name again returns its existing number.
    for (const auto& [format, entry] : registry) {
        if (entry.name == name) {
            return format;
        }
    }
    // For example, with two formats already registered, a new name gets 0xC002.
    const auto format = static_cast<TClipboardFormat>(FirstRegisteredFormat + registry.size());
    registry[format] = RegisteredFormat{name, {name}};
    return format;
}

void AddClipboardFormatMimeType(TClipboardFormat format, const std::string& mimeType)
{
    // Unknown numbers and MIME types already in the list are silently ignored.
    const auto it = Registry().find(format);
    if (it == Registry().end()) {
        return;
    }
    std::vector<std::string>& types = it->second.mimeTypes;
    for (const std::string& existing : types) {
        if (existing == mimeType) {
            return;
        }
    }
    // Added types keep their own order, all in front of the name: {"X"} plus "image/gif" then
    // "image/png" gives {"image/gif", "image/png", "X"}.
    types.insert(types.end() - 1, mimeType);
}

std::string ClipboardFormatName(TClipboardFormat format)
{
    const auto it = Registry().find(format);
    return it == Registry().end() ? std::string() : it->second.name;
}

TClipboard& Clipboard()
{
    static TClipboard clipboard;
    return clipboard;
}

void TClipboard::Open()
{
    // Only the outermost Open checks the clipboard and resets the collected state; it throws
    // before counting, so a failed Open leaves the count unchanged.
    if (openCount_ == 0) {
        if (SystemClipboard() == nullptr) {
            throw EPlatformError("Cannot open clipboard");
        }
        pending_.clear();
        cleared_ = false;
    }
    ++openCount_;
}

void TClipboard::Close()
{
    // An unmatched Close is ignored, and inner Closes only count down.
    if (openCount_ == 0) {
        return;
    }
    if (--openCount_ > 0) {
        return;
    }
    QClipboard* clipboard = SystemClipboard();
    if (clipboard == nullptr) {
        return;
    }
    // With nothing collected, the system clipboard is emptied only if Clear was called; otherwise
    // it is left as it was.
    if (pending_.empty()) {
        if (cleared_) {
            clipboard->clear();
        }
        return;
    }
    // QMimeData keeps its formats in the order they are set, and that order is what other
    // programs and our own paste see.
    auto mime = std::make_unique<QMimeData>();
    for (const auto& [format, data] : pending_) {
        // CF_BITMAP goes through setImageData, while a registered format's bytes are set under
        // every MIME type in its list.
        if (format == CF_BITMAP) {
            mime->setImageData(data.Bitmap);
            continue;
        }
        const auto it = Registry().find(format);
        if (it == Registry().end()) {
            continue;
        }
        const QByteArray bytes(reinterpret_cast<const char*>(data.Block.data()),
                               static_cast<qsizetype>(data.Block.size()));
        for (const std::string& type : it->second.mimeTypes) {
            mime->setData(QString::fromStdString(type), bytes);
        }
    }
    pending_.clear();
    // setMimeData takes ownership of the object, hence release.
    clipboard->setMimeData(mime.release());
}

void TClipboard::Clear()
{
    // While open, Clear only marks the clipboard for emptying at the last Close; when closed, it
    // opens its own pair so that the emptying happens at once, and it can throw like Open.
    if (IsOpen()) {
        pending_.clear();
        cleared_ = true;
        return;
    }
    Open();
    cleared_ = true;
    Close();
}

bool TClipboard::SetClipboardData(TClipboardFormat format, const TClipboardData& data)
{
    if (!IsOpen() || data.IsEmpty()) {
        return false;
    }
    // CF_BITMAP needs a non-null image; any other format must be registered.
    if (format == CF_BITMAP ? data.Bitmap.isNull() : Registry().count(format) == 0) {
        return false;
    }
    // Setting a format again replaces its data but keeps its original place in the order.
    for (auto& entry : pending_) {
        if (entry.first == format) {
            entry.second = data;
            return true;
        }
    }
    pending_.emplace_back(format, data);
    return true;
}

std::vector<TClipboardFormat> TClipboard::Formats()
{
    std::vector<TClipboardFormat> formats;
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* mime = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (mime == nullptr) {
        return formats;
    }
    const auto add = [&formats](TClipboardFormat format) {
        for (TClipboardFormat seen : formats) {
            if (seen == format) {
                return;
            }
        }
        formats.push_back(format);
    };
    // Follows the offer order of mime->formats(). The registered check comes first, so a standard
    // type such as "image/gif" added to a registered format reports that format rather than
    // CF_BITMAP.
    for (const QString& type : mime->formats()) {
        if (const TClipboardFormat registered = RegisteredFormatOf(type)) {
            add(registered);
        } else if (IsPictureMimeType(type) && mime->hasImage()) {
            // Picture types count only when Qt can actually produce an image from them.
            add(CF_BITMAP);
        }
    }
    return formats;
}

bool TClipboard::HasFormat(TClipboardFormat format)
{
    for (TClipboardFormat offered : Formats()) {
        if (offered == format) {
            return true;
        }
    }
    return false;
}

TClipboardData TClipboard::GetClipboardData(TClipboardFormat format)
{
    TClipboardData data;
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* mime = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (mime == nullptr) {
        return data;
    }
    if (format == CF_BITMAP) {
        if (mime->hasImage()) {
            data.Bitmap = qvariant_cast<QImage>(mime->imageData());
        }
        return data;
    }
    const auto it = Registry().find(format);
    if (it == Registry().end()) {
        return data;
    }
    // Takes the first type in list order that is present, so added standard types are preferred
    // over the name.
    for (const std::string& type : it->second.mimeTypes) {
        const QString name = QString::fromStdString(type);
        if (mime->hasFormat(name)) {
            const QByteArray bytes = mime->data(name);
            data.Block.assign(bytes.begin(), bytes.end());
            break;
        }
    }
    return data;
}

void TClipboard::Assign(TGraphic& graphic)
{
    // Opening here makes Clear only mark the clipboard, and the formats the graphic places join
    // one content. On an exception, the collected data is dropped, so the final Close empties the
    // clipboard instead of offering a partial set.
    Open();
    try {
        Clear();
        TClipboardFormat format = 0;
        TClipboardData data;
        HPALETTE palette;
        graphic.SaveToClipboardFormat(format, data, palette);
        SetClipboardData(format, data);
    } catch (...) {
        pending_.clear();
        Close();
        throw;
    }
    Close();
}

bool TClipboard::AssignToPicture(TPicture& picture)
{
    // Walks the offered order and stops at the first format TPicture supports. It passes an empty
    // TClipboardData and a null palette, so the picture receives only the format number.
    for (TClipboardFormat format : Formats()) {
        if (TPicture::SupportsClipboardFormat(format)) {
            picture.LoadFromClipboardFormat(format, TClipboardData(), nullptr);
            return true;
        }
    }
    return false;
}
