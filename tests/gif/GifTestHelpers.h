#pragma once

#include "gif/GIFImage.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The bytes a document saves.
inline std::vector<uint8_t> Save(TGIFImage& image)
{
    TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.Bytes();
}

// A new document loaded from bytes.
inline std::unique_ptr<TGIFImage> Reload(const std::vector<uint8_t>& bytes)
{
    auto image = std::make_unique<TGIFImage>();
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    image->LoadFromStream(stream);
    return image;
}

// Collects the warnings a document reports, in order.
struct WarningLog {
    struct Entry {
        TObject* Sender;
        int Severity;
        std::string Message;
    };
    std::vector<Entry> Entries;

    void Attach(TGIFImage& image)
    {
        image.OnWarningMessage = [this](TObject* sender, uint8_t severity, const std::string& message) {
            Entries.push_back(Entry{sender, severity, message});
        };
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const Entry& e : Entries) {
            messages.push_back(e.Message);
        }
        return messages;
    }
};

// Runs f and returns the GIFException message it raised ("" when it raised none).
template <class F>
std::string GifErrorOf(F&& f)
{
    try {
        f();
    } catch (const GIFException& e) {
        return e.Message();
    }
    return "";
}

// A frame of the given bounds appended to image, its pixels set from values (row by row).
inline TGIFSubImage* AddFrame(TGIFImage& image, int left, int top, int width, int height,
                              const std::vector<uint8_t>& values = {})
{
    auto* frame = new TGIFSubImage(&image);
    image.FrameList().AppendItem(frame);
    frame->SetFrameBounds(left, top, width, height);
    for (size_t i = 0; i < values.size() && i < frame->PixelBufferSize(); ++i) {
        frame->WritablePixelBuffer()[i] = values[i];
    }
    return frame;
}

inline void AddColors(TGIFColorMap& table, const std::vector<TColor>& colors)
{
    for (TColor c : colors) {
        table.AddColor(c);
    }
}
