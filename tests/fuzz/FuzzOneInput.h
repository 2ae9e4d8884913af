#pragma once

#include "gif/GIFImage.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

// A few bytes can describe frames of millions of pixels, and saving and reloading them takes
// seconds under the fuzzer's instrumentation without exercising anything new: fuzzed frames stay
// this small.
constexpr uint64_t FuzzAllocationLimit = 1u << 20;

// Reads the bytes into image without a word of its warnings. False when the reader refused them;
// the image keeps what was read up to the refusal.
inline bool LoadFuzzInput(TGIFImage& image, const uint8_t* data, size_t size)
{
    image.OnWarningMessage = [](TObject*, uint8_t, const std::string&) {};
    TReadOnlyMemoryStream stream(data, static_cast<int64_t>(size));
    try {
        image.LoadFromStream(stream);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

// One fuzzing step, shared by the fuzz target and the regression test that replays old findings:
// load the bytes, then save what was read and load that again. Refusals (exceptions) are fine;
// crashes, hangs, leaks and sanitizer reports are not.
inline void FuzzGifOnce(const uint8_t* data, size_t size)
{
    const uint64_t savedLimit = TGIFImage::LoadAllocationLimit();
    TGIFImage::SetLoadAllocationLimit(FuzzAllocationLimit);
    struct RestoreLimit {
        uint64_t Limit;
        ~RestoreLimit() { TGIFImage::SetLoadAllocationLimit(Limit); }
    } restore{savedLimit};
    TGIFImage image;
    // A refused file keeps what was read; saving it is still worth trying.
    LoadFuzzInput(image, data, size);
    try {
        TMemoryStream saved;
        image.SaveToStream(saved);
        TGIFImage again;
        saved.SetPosition(0);
        again.LoadFromStream(saved);
    } catch (const Exception&) {
    }
}
