#include "gif/TGIFApplicationExtension.h"

#include "gif/ExtensionRegistry.h"
#include "gif/GIFException.h"
#include "gif/GIFStreamHelpers.h"
#include "gif/TGIFUnknownAppExtension.h"
#include "platform/Stream.h"

#include <algorithm>

TGIFAppIdentity MakeAppIdentity(const std::string& text)
{
    TGIFAppIdentity identity{};
    std::copy_n(text.begin(), std::min<size_t>(text.size(), identity.size()), identity.begin());
    return identity;
}

std::string AppIdentityText(const TGIFAppIdentity& identity)
{
    return std::string(identity.begin(), identity.end());
}

TGIFExtensionClass TGIFApplicationExtension::ClassInfo()
{
    // The base has no data reader of its own: a block that resolves to it cannot be read.
    static const TGIFExtensionClassInfo info{"TGIFApplicationExtension", &CreateExtensionOf<TGIFApplicationExtension>,
                                             &TGIFApplicationExtension::ResolveApplicationClass};
    return &info;
}

TGIFExtensionClass TGIFApplicationExtension::ResolveApplicationClass(TGIFExtensionClass self, TStream& stream)
{
    const int64_t start = stream.Position();
    const int size = ReadByteOrEnd(stream);
    if (size < 0) {
        return nullptr;
    }
    uint8_t bytes[11];
    if (size == 10) {
        // Some writers leave out the authentication code's last byte.
        return stream.Read(bytes, 10) == 10 ? TGIFUnknownAppExtension::ClassInfo() : nullptr;
    }
    if (size == 11 && stream.Read(bytes, 11) == 11) {
        TGIFAppIdentity identity;
        std::copy_n(bytes, 11, identity.begin());
        TGIFExtensionClass found = AppExtensionRegistry().FindAppExtensionClass(identity);
        return found != nullptr ? found : TGIFUnknownAppExtension::ClassInfo();
    }
    stream.SetPosition(start);
    // A block size above 11 leaves the identity unrecognisable, yet the block is well formed: keep
    // it as raw data rather than failing the whole file at a block no viewer needs.
    if (size > 11 && self == ClassInfo()) {
        return TGIFUnknownAppExtension::ClassInfo();
    }
    return self;
}

void TGIFApplicationExtension::LoadFromStream(TStream& stream)
{
    TGIFExtension::LoadFromStream(stream);
    const uint8_t size = ReadByteOrZero(stream);
    if (size < 10) {
        throw GIFException("Unsupported Application Extension block size");
    }
    identity_.fill(0);
    if (size == 10) {
        ReadExactly(stream, identity_.data(), 10);
    } else {
        ReadExactly(stream, identity_.data(), 11);
        stream.Seek(size - 11, TSeekOrigin::soCurrent);
    }
    ReadAppData(stream);
}

void TGIFApplicationExtension::SaveToStream(TStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    const uint8_t size = 11;
    stream.WriteBuffer(&size, 1);
    stream.WriteBuffer(identity_.data(), 11);
    WriteAppData(stream);
}

void TGIFApplicationExtension::WriteAppData(TStream& stream)
{
    const uint8_t terminator = 0;
    stream.WriteBuffer(&terminator, 1);
}

void TGIFApplicationExtension::ReadAppData(TStream&)
{
    throw GIFException("Unsupported Application Extension block size");
}
