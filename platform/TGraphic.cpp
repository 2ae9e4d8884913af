#include "platform/TGraphic.h"

#include "platform/Stream.h"

void TGraphic::SetTransparent(bool value)
{
    if (value != transparent_) {
        transparent_ = value;
        Changed(this);
    }
}

void TGraphic::LoadFromFile(const std::string& fileName)
{
    // Read the whole file first: decoders step back and forth, and memory is faster than the disk.
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName)
{
    // Encoded in memory first, so that a failing encoder or a full disk leaves the file as it was.
    TMemoryStream stream;
    SaveToStream(stream);
    stream.SaveToFile(fileName);
}

void TGraphic::Changed(TObject*)
{
    Modified = true;
    if (OnChange) {
        OnChange(this);
    }
}

void TGraphic::Progress(TObject* sender, TProgressStage stage, uint8_t percentDone, bool redrawNow,
                        const TRect& rect, const std::string& message)
{
    if (OnProgress) {
        OnProgress(sender, stage, percentDone, redrawNow, rect, message);
    }
}
