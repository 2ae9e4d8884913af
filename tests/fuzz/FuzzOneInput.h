#pragma once

#include "gif/GIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/TGIFPainter.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "tests/support/ScopedMemoryBudget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

// A few bytes can describe frames of millions of pixels, and saving and reloading them takes
// seconds under the fuzzer's instrumentation without exercising anything new: the checks that save
// what was read (resave fuzz target, resaved corpus test) load under this small budget.
constexpr uint64_t kSmallFramesBudget = uint64_t{1} << 20;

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

// The memory budget of one step. scripts/fuzz.sh lets no single allocation pass a few times this
// (-malloc_limit_mb), so anything that takes more memory than the budget without asking it is a
// finding. Small, so that the steps stay fast: what a load may hold follows the budget and the
// data, and saving and composing what was loaded take time in proportion.
constexpr uint64_t kFuzzMemoryBudget = uint64_t{16} << 20;

// Composes every frame on the logical screen, as the preview and the frames command do.
inline void ComposeEveryFrame(TGIFImage& image)
{
    if (image.FrameList().ItemCount() == 0 || image.Width() <= 0 || image.Height() <= 0) {
        return;
    }
    TBitmap screen;
    screen.SetPixelFormat(TPixelFormat::pf24bit);
    screen.SetSize(image.Width(), image.Height());
    TGIFPainter painter(&image, &screen.Canvas(), Bounds(0, 0, image.Width(), image.Height()),
                        poPlayFrames | poUseTransparency, nullptr);
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        painter.ShowFrame(i);
    }
}

// One fuzzing step, shared by the fuzz target and the regression test that replays old findings:
// load the bytes, compose what was read, then save it and load that again. Refusals (exceptions)
// are fine; crashes, hangs, leaks, sanitizer reports and memory beyond the budget are not.
inline void FuzzGifOnce(const uint8_t* data, size_t size)
{
    const ScopedMemoryBudget budget(kFuzzMemoryBudget);
    TGIFImage image;
    // A refused file keeps what was read; composing and saving it are still worth trying.
    LoadFuzzInput(image, data, size);
    // Whatever the bytes declare, what was loaded stays within the budget.
    uint64_t held = 0;
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        held += image.FrameList().FrameAt(i)->PixelBufferSize();
    }
    if (held > kFuzzMemoryBudget) {
        std::abort();
    }
    try {
        ComposeEveryFrame(image);
    } catch (const Exception&) {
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
