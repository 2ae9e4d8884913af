#pragma once

#include "gif/TGIFApplicationExtension.h"
#include "gif/TGIFExtension.h"

#include <cstdint>
#include <vector>

// Which class reads an extension block with a given label. Later registrations for the same key
// win, so a program can replace a built-in class.
class TExtensionList {
public:
    TExtensionList();
    void RegisterExtensionClass(TGIFExtensionClass extensionClass, uint8_t label);
    TGIFExtensionClass FindExtensionClass(uint8_t label) const;

private:
    struct Entry {
        TGIFExtensionClass Class;
        uint8_t Label;
    };
    std::vector<Entry> entries_;
};

// Which class reads an application extension with a given 11-byte identity.
class TAppExtensionList {
public:
    TAppExtensionList();
    void RegisterAppExtensionClass(TGIFExtensionClass extensionClass, const TGIFAppIdentity& identity);
    TGIFExtensionClass FindAppExtensionClass(const TGIFAppIdentity& identity) const;

private:
    struct Entry {
        TGIFExtensionClass Class;
        TGIFAppIdentity Identity;
    };
    std::vector<Entry> entries_;
};

// The program's registries, created with the built-in classes on first use. They are read while
// loading; register additional classes before any loading starts on other threads.
TExtensionList& ExtensionRegistry();
TAppExtensionList& AppExtensionRegistry();
