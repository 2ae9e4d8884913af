#pragma once

#include "gif/TGIFExtension.h"

#include <array>
#include <cstdint>
#include <string>

// Application identifier (8 bytes) and authentication code (3 bytes).
using TGIFAppIdentity = std::array<uint8_t, 11>;

TGIFAppIdentity MakeAppIdentity(const std::string& text);
std::string AppIdentityText(const TGIFAppIdentity& identity);

// Base of the application extensions. Which subclass reads a block depends on its identity,
// which the reader looks at before creating anything (ResolveApplicationClass).
class TGIFApplicationExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    const char* ClassName() const override { return "TGIFApplicationExtension"; }

    static TGIFExtensionClass ClassInfo();
    TGIFExtensionClass ExtensionClass() const override { return ClassInfo(); }
    uint8_t ExtensionLabel() const override { return 0xFF; }

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    TGIFAppIdentity& AppIdentity() { return identity_; }
    const TGIFAppIdentity& AppIdentity() const { return identity_; }

    static TGIFExtensionClass ResolveApplicationClass(TGIFExtensionClass self, TStream& stream);

protected:
    virtual void WriteAppData(TStream& stream);
    virtual void ReadAppData(TStream& stream);

private:
    TGIFAppIdentity identity_{};
};
