#pragma once

#include <dlfcn.h>

// Looks a function or object of a library opened with dlopen up by name into `symbol` (a pointer
// of its own type); false when the library lacks it, which makes the library's table incomplete.
template <typename Symbol>
bool ResolveLibrarySymbol(void* library, const char* name, Symbol& symbol)
{
    symbol = reinterpret_cast<Symbol>(dlsym(library, name));
    return symbol != nullptr;
}
