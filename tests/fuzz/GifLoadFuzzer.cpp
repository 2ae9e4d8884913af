// libFuzzer entry: any byte string through the GIF reader, and what it read through the writer.

#include "tests/fuzz/FuzzOneInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGifOnce(data, size);
    return 0;
}
