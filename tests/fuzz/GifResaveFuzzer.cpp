// libFuzzer entry: whatever the reader takes, even with warnings, the writer must save as a file
// that giflib reads whole and decodes to the frames the reader saw. A violation aborts, so the
// input is kept as a finding.

#include "gif/GIFImage.h"
#include "tests/fuzz/FuzzOneInput.h"
#include "tests/interop/GiflibResaveCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ScopedMemoryBudget budget(kSmallFramesBudget);
    TGIFImage image;
    if (!LoadFuzzInput(image, data, size)) {
        return 0;
    }
    const std::string problem = GiflibResaveProblem(image);
    if (!problem.empty()) {
        std::fprintf(stderr, "resave property broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
