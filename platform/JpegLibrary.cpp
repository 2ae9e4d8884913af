#include "platform/JpegLibrary.h"

#include "platform/LibrarySymbol.h"

#include <dlfcn.h>

#include <string>

namespace {

// The file name carries the interface version of the header we were compiled against: 62 for
// the 6b interface, 7 and 8 for the later ones (70, 80). Another version has other structure
// layouts and must not be used.
std::string LibraryFile()
{
    constexpr int FirstVersionNamedByMajor = 70;
    constexpr int version = JPEG_LIB_VERSION;
    return "libjpeg.so." + std::to_string(version < FirstVersionNamedByMajor ? version : version / 10);
}

const TJpeg* Load()
{
    static TJpeg table;
    void* library = dlopen(LibraryFile().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return nullptr;
    }
    bool complete = true;
#define FLIPVANE_JPEG_RESOLVE(function) complete = ResolveLibrarySymbol(library, #function, table.function) && complete;
    FLIPVANE_JPEG_FUNCTIONS(FLIPVANE_JPEG_RESOLVE)
#undef FLIPVANE_JPEG_RESOLVE
    return complete ? &table : nullptr;
}

}  // namespace

const TJpeg* LoadJpeg()
{
    static const TJpeg* const loaded = Load();
    return loaded;
}
