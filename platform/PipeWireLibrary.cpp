#include "platform/PipeWireLibrary.h"

#include "platform/LibrarySymbol.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

// The library's file name carries its interface version (0.3) and major version (0), as the
// headers we were compiled against do.
constexpr const char* LibraryFile = "libpipewire-0.3.so.0";

const TPipeWire* Load()
{
    static TPipeWire table;
    // It stays loaded for the rest of the run: PipeWire keeps global state from pw_init on.
    void* library = dlopen(LibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return nullptr;
    }
    bool complete = true;
#define FLIPVANE_PIPEWIRE_RESOLVE(function) complete = ResolveLibrarySymbol(library, #function, table.function) && complete;
    FLIPVANE_PIPEWIRE_FUNCTIONS(FLIPVANE_PIPEWIRE_RESOLVE)
#undef FLIPVANE_PIPEWIRE_RESOLVE
    return complete ? &table : nullptr;
}

}  // namespace

const TPipeWire* LoadPipeWire()
{
    static const TPipeWire* const loaded = Load();
    return loaded;
}

const TPipeWire& PipeWire()
{
    const TPipeWire* loaded = LoadPipeWire();
    if (loaded == nullptr) {
        // Only reachable through a fault in the screen source: it exists only after a successful load.
        std::abort();
    }
    return *loaded;
}
