#pragma once

#include "gif/GIFImage.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <new>

// One fuzzing step, shared by the fuzz target and the regression test that replays old findings:
// load the bytes, then save what was read and load that again. Refusals (exceptions) are fine;
// crashes, hangs, leaks and sanitizer reports are not.
inline void FuzzGifOnce(const uint8_t* data, size_t size)
{
    // A few bytes can describe frames of millions of pixels, and saving and reloading them takes
    // seconds under the fuzzer's instrumentation without exercising anything new: stay small.
    const uint64_t savedLimit = TGIFImage::LoadAllocationLimit();
    TGIFImage::SetLoadAllocationLimit(1u << 20);
    struct RestoreLimit {
        uint64_t Limit;
        ~RestoreLimit() { TGIFImage::SetLoadAllocationLimit(Limit); }
    } restore{savedLimit};
    TGIFImage image;
    image.OnWarningMessage = [](TObject*, uint8_t, const std::string&) {};
    TReadOnlyMemoryStream stream(data, static_cast<int64_t>(size));
    try {
        image.LoadFromStream(stream);
    } catch (const Exception&) {
        // Keeps what was read; saving it is still worth trying.
    }
    try {
        TMemoryStream saved;
        image.SaveToStream(saved);
        TGIFImage again;
        saved.SetPosition(0);
        again.LoadFromStream(saved);
    } catch (const Exception&) {
    }
}
