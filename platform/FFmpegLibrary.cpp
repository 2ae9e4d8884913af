#include "platform/FFmpegLibrary.h"

#include "platform/LibrarySymbol.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

// The file names carry the major versions of the headers we were compiled against: a library of
// another major version has other structure layouts and must not be used.
std::string LibraryFile(const char* name, int major)
{
    return "lib" + std::string(name) + ".so." + std::to_string(major);
}

struct TLibraries {
    void* avutil = nullptr;
    void* avcodec = nullptr;
    void* avformat = nullptr;
    void* swscale = nullptr;

    bool Load()
    {
        // Dependencies first, so each library finds the ones it needs already in place. The
        // libraries stay loaded for the rest of the run: FFmpeg keeps global state. Functions are
        // bound as they are first called: libavcodec brings in about a hundred codec libraries,
        // and binding all their functions up front costs a short video's command-line make a few
        // percent of its time for functions it never calls.
        avutil = dlopen(LibraryFile("avutil", LIBAVUTIL_VERSION_MAJOR).c_str(), RTLD_LAZY | RTLD_LOCAL);
        avcodec = dlopen(LibraryFile("avcodec", LIBAVCODEC_VERSION_MAJOR).c_str(), RTLD_LAZY | RTLD_LOCAL);
        avformat = dlopen(LibraryFile("avformat", LIBAVFORMAT_VERSION_MAJOR).c_str(), RTLD_LAZY | RTLD_LOCAL);
        swscale = dlopen(LibraryFile("swscale", LIBSWSCALE_VERSION_MAJOR).c_str(), RTLD_LAZY | RTLD_LOCAL);
        return avutil != nullptr && avcodec != nullptr && avformat != nullptr && swscale != nullptr;
    }
};

const TFFmpeg* Load()
{
    static TLibraries libraries;
    static TFFmpeg table;
    if (!libraries.Load()) {
        return nullptr;
    }
    bool complete = true;
#define FLIPVANE_FFMPEG_RESOLVE(library, function) complete = ResolveLibrarySymbol(libraries.library, #function, table.function) && complete;
    FLIPVANE_FFMPEG_FUNCTIONS(FLIPVANE_FFMPEG_RESOLVE)
#undef FLIPVANE_FFMPEG_RESOLVE
    return complete ? &table : nullptr;
}

} // namespace

const TFFmpeg* LoadFFmpeg()
{
    static const TFFmpeg* const loaded = Load();
    return loaded;
}

const TFFmpeg& FFmpeg()
{
    const TFFmpeg* loaded = LoadFFmpeg();
    if (loaded == nullptr) {
        // Only reachable through a fault in the reader: every caller runs after a successful load.
        std::abort();
    }
    return *loaded;
}
