#include "tools/cli/CliDocument.h"

#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "tools/cli/CliFiles.h"

#include <cctype>
#include <cstdio>

namespace {

bool IsSignatureAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes.size() >= at + 6 && std::toupper(bytes[at]) == 'G' && std::toupper(bytes[at + 1]) == 'I' &&
           std::toupper(bytes[at + 2]) == 'F';
}

// The version bytes as the reader finds the signature: at the start, or after a 4-byte prefix.
std::string VersionField(const std::vector<uint8_t>& bytes)
{
    for (size_t at : {size_t{0}, size_t{4}}) {
        if (IsSignatureAt(bytes, at)) {
            return std::string(bytes.begin() + static_cast<long>(at + 3), bytes.begin() + static_cast<long>(at + 6));
        }
    }
    return "";
}

uint64_t PixelBytes(const TGIFImage& image)
{
    uint64_t bytes = 0;
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        bytes += image.FrameList().FrameAt(i)->PixelBufferSize();
    }
    return bytes;
}

}  // namespace

void CliDocument::Load(const std::string& fileName)
{
    TMemoryStream& stream = Contents;
    try {
        // The reader finds the signature at the start or after a 4-byte prefix; an input long
        // enough to hold it that has it at neither place is no GIF, however long it goes on.
        ReadCliInput(fileName, stream, [](const std::vector<uint8_t>& first) {
            if (first.size() >= CliSignatureBytes && !IsSignatureAt(first, 0) && !IsSignatureAt(first, 4)) {
                throw EInvalidGraphic("Invalid GIF signature");
            }
        });
    } catch (const Exception& e) {
        Error = e.Message();
        return;
    }
    LoadContents(fileName);
}

void CliDocument::LoadContents(const std::string& fileName)
{
    Image.OnWarningMessage = [this](TObject*, uint8_t, const std::string& message) { Warnings.push_back(message); };
    TMemoryStream& stream = Contents;
    stream.SetPosition(0);
    Opened = true;
    FileSize = stream.Size();
    Version = VersionField(stream.Bytes());
    try {
        Image.LoadFromStream(stream);
        Held = MemoryClaim(static_cast<uint64_t>(Contents.Size()) + PixelBytes(Image), "Holding \"" + fileName + "\"");
    } catch (const Exception& e) {
        Error = e.Message();
    } catch (const std::bad_alloc&) {
        Error = "Out of memory";
    }
}

namespace {

// Prints what loading found; true when the document loaded (with frames, when they are required).
bool ReportLoad(const CliDocument& document, const std::string& command, const std::string& fileName,
                bool framesRequired)
{
    for (const std::string& warning : document.Warnings) {
        std::fprintf(stderr, "flipvane-cli %s: warning: %s\n", command.c_str(), warning.c_str());
    }
    if (!document.Error.empty()) {
        std::fprintf(stderr, "flipvane-cli %s: %s\n", command.c_str(), document.Error.c_str());
        return false;
    }
    if (framesRequired && document.Image.FrameList().ItemCount() == 0) {
        std::fprintf(stderr, "flipvane-cli %s: %s: the file has no frames\n", command.c_str(), fileName.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool CliDocument::LoadForCommand(const std::string& command, const std::string& fileName)
{
    Load(fileName);
    return ReportLoad(*this, command, fileName, false);
}

bool CliDocument::LoadFramesForCommand(const std::string& command, const std::string& fileName)
{
    Load(fileName);
    return ReportLoad(*this, command, fileName, true);
}

bool CliDocument::LoadContentsFramesForCommand(const std::string& command, const std::string& fileName)
{
    LoadContents(fileName);
    return ReportLoad(*this, command, fileName, true);
}
