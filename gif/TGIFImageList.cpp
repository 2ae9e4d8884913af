#include "gif/TGIFImageList.h"

#include "gif/GIFStreamHelpers.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <memory>

namespace {

constexpr int ExtensionIntroducer = 0x21;
constexpr int ImageSeparator = 0x2C;
constexpr int Trailer = 0x3B;

// Some writers pad between blocks with zero bytes; they carry nothing and are stepped over.
int ReadNonZeroByte(TStream& stream)
{
    int b;
    do {
        b = ReadByteOrEnd(stream);
    } while (b == 0);
    return b;
}

uint8_t PercentOf(int64_t position, int64_t size)
{
    if (size <= 0) {
        return 0;
    }
    return static_cast<uint8_t>((position * 100 + size / 2) / size);
}

}  // namespace

TGIFSubImage* TGIFImageList::FrameAt(int index) const
{
    return static_cast<TGIFSubImage*>(ItemAt(index));
}

void TGIFImageList::LoadFromStream(TStream& stream, TObject* parent)
{
    auto* image = dynamic_cast<TGIFImage*>(parent);
    if (image == nullptr) {
        throw EConvertError("Invalid class typecast");
    }
    int b = ReadNonZeroByte(stream);
    if (b < 0) {
        return;  // no trailer: a cut-off file keeps its frames without complaint
    }
    while (b != Trailer) {
        stream.Seek(-1, TSeekOrigin::soCurrent);
        if (b != ExtensionIntroducer && b != ImageSeparator) {
            ReportWarning(1, "Unknown GIF block type");
            break;
        }
        auto frame = std::make_unique<TGIFSubImage>(image);
        frame->LoadFromStream(stream);
        AppendItem(frame.release());
        image->Progress(this, TProgressStage::psRunning, PercentOf(stream.Position(), stream.Size()), false, TRect{},
                        "Loading...");
        b = ReadNonZeroByte(stream);
        if (b < 0) {
            return;
        }
    }
    // The trailer check reads the byte that ended the list again.
    stream.Seek(-1, TSeekOrigin::soCurrent);
}
