// libFuzzer entry: any byte string through the GIF reader, and what it read through the edit
// command's whole-animation operations.

#include "tests/fuzz/FuzzEditOnce.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEditOnce(data, size);
    return 0;
}
