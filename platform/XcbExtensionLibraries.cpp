#include "platform/XcbExtensionLibraries.h"

#include "platform/LibrarySymbol.h"

#include <dlfcn.h>

namespace {

// The file names carry the major versions of the libraries' interfaces, which have stayed at 0
// since the extensions were split out of libxcb.
struct TLibraries {
    void* damage = nullptr;
    void* randr = nullptr;
    void* shm = nullptr;
    void* xfixes = nullptr;

    bool Load()
    {
        // Each needs only libxcb, which the program has linked. They stay loaded for the rest of
        // the run: a connection keeps pointers to their extension identities.
        damage = dlopen("libxcb-damage.so.0", RTLD_NOW | RTLD_LOCAL);
        randr = dlopen("libxcb-randr.so.0", RTLD_NOW | RTLD_LOCAL);
        shm = dlopen("libxcb-shm.so.0", RTLD_NOW | RTLD_LOCAL);
        xfixes = dlopen("libxcb-xfixes.so.0", RTLD_NOW | RTLD_LOCAL);
        return damage != nullptr && randr != nullptr && shm != nullptr && xfixes != nullptr;
    }
};

const TXcbExtensions* Load()
{
    static TLibraries libraries;
    static TXcbExtensions table;
    if (!libraries.Load()) {
        return nullptr;
    }
    bool complete = true;
#define FLIPVANE_XCB_RESOLVE(library, symbol) complete = ResolveLibrarySymbol(libraries.library, #symbol, table.symbol) && complete;
    FLIPVANE_XCB_EXTENSION_SYMBOLS(FLIPVANE_XCB_RESOLVE)
#undef FLIPVANE_XCB_RESOLVE
    return complete ? &table : nullptr;
}

}  // namespace

const TXcbExtensions* LoadXcbExtensions()
{
    static const TXcbExtensions* const loaded = Load();
    return loaded;
}
