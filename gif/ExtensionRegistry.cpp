/*
 * Two lookup tables, each filled with the built-in classes by its constructor: one maps an
 * extension block's label to the class that reads it, the other maps an application extension's
 * identity to its class. Registering appends an entry. Lookup scans from the newest entry back, so
 * a later registration for a key hides earlier ones without removing them, and an unknown key
 * yields nullptr. Each table is a function-local static, built on the first call of its accessor.
 */
#include "gif/ExtensionRegistry.h"

#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFCommentExtension.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFTextExtension.h"

TExtensionList::TExtensionList()
{
    RegisterExtensionClass(TGIFTextExtension::ClassInfo(), 0x01);
    RegisterExtensionClass(TGIFGraphicControlExtension::ClassInfo(), 0xF9);
    RegisterExtensionClass(TGIFCommentExtension::ClassInfo(), 0xFE);
    RegisterExtensionClass(TGIFApplicationExtension::ClassInfo(), 0xFF);
}

void TExtensionList::RegisterExtensionClass(TGIFExtensionClass extensionClass, uint8_t label)
{
    entries_.push_back(Entry{extensionClass, label});
}

TGIFExtensionClass TExtensionList::FindExtensionClass(uint8_t label) const
{
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->Label == label) {
            return it->Class;
        }
    }
    return nullptr;
}

TAppExtensionList::TAppExtensionList()
{
    RegisterAppExtensionClass(TGIFAppExtNSLoop::ClassInfo(), MakeAppIdentity("NETSCAPE2.0"));
    // Both identities map to the same looping class, so either block is read the same way.
    RegisterAppExtensionClass(TGIFAppExtNSLoop::ClassInfo(), MakeAppIdentity("ANIMEXTS1.0"));
}

void TAppExtensionList::RegisterAppExtensionClass(TGIFExtensionClass extensionClass, const TGIFAppIdentity& identity)
{
    entries_.push_back(Entry{extensionClass, identity});
}

TGIFExtensionClass TAppExtensionList::FindAppExtensionClass(const TGIFAppIdentity& identity) const
{
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->Identity == identity) {
            return it->Class;
        }
    }
    return nullptr;
}

TExtensionList& ExtensionRegistry()
{
    static TExtensionList registry;
    return registry;
}

TAppExtensionList& AppExtensionRegistry()
{
    static TAppExtensionList registry;
    return registry;
}
