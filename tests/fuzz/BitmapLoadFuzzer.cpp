// libFuzzer entry: any byte string through the BMP reader, the pixel format conversions of the
// DIB reader, and the packed DIB reader.

#include "tests/fuzz/FuzzBitmapOnce.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBitmapOnce(data, size);
    return 0;
}
