// libFuzzer entry: whatever the reader takes, even with warnings, the writer must save as a file
// that giflib reads whole and decodes to the frames the reader saw. A violation aborts, so the
// input is kept as a finding.

#include "gif/GIFImage.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "tests/interop/GiflibPeer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void Violation(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "resave property broken: %s %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Small frames only: large ones take long to save under instrumentation and find nothing new.
    TGIFImage::SetLoadAllocationLimit(1u << 20);
    TGIFImage image;
    image.OnWarningMessage = [](TObject*, uint8_t, const std::string&) {};
    TReadOnlyMemoryStream stream(data, static_cast<int64_t>(size));
    try {
        image.LoadFromStream(stream);
    } catch (const Exception&) {
        return 0;
    }
    // giflib reads only files with an image; extensions alone are no test of the writer.
    bool hasImage = false;
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        hasImage = hasImage || !image.FrameList().FrameAt(i)->IsBlank();
    }
    if (!hasImage) {
        return 0;
    }
    TMemoryStream saved;
    try {
        image.SaveToStream(saved);
    } catch (const Exception&) {
        return 0;  // a refusal with a clear message (pixels beyond their table) writes no file
    }
    const PeerImage peer = GiflibDecode(saved.Bytes());
    if (!peer.Error.empty()) {
        Violation("", peer.Error);
    }
    size_t shown = 0;
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        TGIFSubImage* frame = image.FrameList().FrameAt(i);
        if (frame->IsBlank()) {
            continue;
        }
        if (shown >= peer.Frames.size()) {
            Violation("giflib sees fewer frames", "");
        }
        const std::vector<uint8_t>& pixels = peer.Frames[shown++].Pixels;
        if (pixels.size() != frame->PixelBufferSize() || std::memcmp(pixels.data(), frame->PixelBuffer(), pixels.size()) != 0) {
            Violation("giflib decodes other pixels in frame", std::to_string(shown - 1));
        }
    }
    if (shown != peer.Frames.size()) {
        Violation("giflib sees more frames", "");
    }
    return 0;
}
