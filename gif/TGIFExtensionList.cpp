#include "gif/TGIFExtensionList.h"

#include "gif/ExtensionRegistry.h"
#include "gif/GIFException.h"
#include "gif/GIFStreamHelpers.h"
#include "gif/TGIFExtension.h"
#include "gif/TGIFSubImage.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The stream stands just after an introducer. Looks at the label and the bytes after it and
// names the class that should read the block; the stream is left where it was.
TGIFExtensionClass ResolveExtensionClass(TStream& stream)
{
    const int64_t start = stream.Position();
    TGIFExtensionClass found = nullptr;
    const int label = ReadByteOrEnd(stream);
    if (label >= 0) {
        found = ExtensionRegistry().FindExtensionClass(static_cast<uint8_t>(label));
        // Each class may hand over to a more specific one, which is then asked in turn.
        while (found != nullptr) {
            TGIFExtensionClass refined = found->Resolve(found, stream);
            if (refined == found) {
                break;
            }
            found = refined;
        }
    }
    stream.SetPosition(start);
    return found;
}

// The stream stands just after an introducer whose label no class is registered for. GIF lets a
// decoder skip such blocks (later versions or private uses may define them): steps over the label
// and the sub-blocks up to the terminator, and returns the label. -1, with the stream anywhere,
// when the label has a class or the stream ends before the terminator: that is no extension.
int SkipUnregisteredExtension(TStream& stream)
{
    const int label = ReadByteOrEnd(stream);
    if (label < 0 || ExtensionRegistry().FindExtensionClass(static_cast<uint8_t>(label)) != nullptr) {
        return -1;
    }
    return SkipSubBlocks(stream) ? label : -1;
}

std::string UnregisteredLabelWarning(int label)
{
    char text[48];
    std::snprintf(text, sizeof text, "Unknown extension label 0x%02X skipped", label);
    return text;
}

}  // namespace

TGIFExtension* TGIFExtensionList::ExtensionAt(int index) const
{
    return static_cast<TGIFExtension*>(ItemAt(index));
}

void TGIFExtensionList::LoadFromStream(TStream& stream, TObject* parent)
{
    auto* frame = dynamic_cast<TGIFSubImage*>(parent);
    if (frame == nullptr) {
        throw EConvertError("Invalid class typecast");
    }
    int b = ReadByteOrEnd(stream);
    if (b < 0) {
        return;
    }
    while (b != 0x2C && b != 0x3B) {
        if (b != 0x21) {
            ReportWarning(1, "Invalid extension introducer");
            break;
        }
        TGIFExtensionClass extensionClass = ResolveExtensionClass(stream);
        if (extensionClass == nullptr) {
            const int label = SkipUnregisteredExtension(stream);
            if (label < 0) {
                throw GIFException("Unknown extension type");
            }
            ReportWarning(1, UnregisteredLabelWarning(label));
            b = ReadByteOrEnd(stream);
            if (b < 0) {
                return;
            }
            continue;
        }
        stream.Seek(-1, TSeekOrigin::soCurrent);
        std::unique_ptr<TGIFExtension> extension(extensionClass->Create(frame));
        extension->LoadFromStream(stream);
        AppendItem(extension.release());
        b = ReadByteOrEnd(stream);
        if (b < 0) {
            return;
        }
    }
    stream.Seek(-1, TSeekOrigin::soCurrent);
}
