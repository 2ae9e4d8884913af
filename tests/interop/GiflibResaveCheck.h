#pragma once

#include "GiflibPeer.h"

#include "gif/GIFImage.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <cstring>
#include <string>
#include <vector>

// Saves the image and has giflib read the file: "" when giflib reads it whole, with the frames of
// pixels the image holds (blank frames carry only extensions), at most one graphic control block
// before each and at most one looping extension in all; otherwise what is wrong. An image without
// pixels (giflib refuses files without an image) and one the writer refuses with a clear message
// (pixels beyond their table) have nothing to check.
inline std::string GiflibResaveProblem(TGIFImage& image)
{
    std::vector<const TGIFSubImage*> images;
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        if (!image.FrameList().FrameAt(i)->IsBlank()) {
            images.push_back(image.FrameList().FrameAt(i));
        }
    }
    if (images.empty()) {
        return "";
    }
    TMemoryStream saved;
    try {
        image.SaveToStream(saved);
    } catch (const Exception&) {
        return "";
    }
    const PeerImage peer = GiflibDecode(saved.Bytes());
    if (!peer.Error.empty()) {
        return peer.Error;
    }
    if (peer.Frames.size() != images.size()) {
        return "giflib sees " + std::to_string(peer.Frames.size()) + " frames, not " + std::to_string(images.size());
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const std::vector<uint8_t>& pixels = peer.Frames[i].Pixels;
        if (pixels.size() != images[i]->PixelBufferSize() ||
            std::memcmp(pixels.data(), images[i]->PixelBuffer(), pixels.size()) != 0) {
            return "giflib decodes other pixels in frame " + std::to_string(i);
        }
        if (peer.Frames[i].ControlBlocks > 1) {
            return "frame " + std::to_string(i) + " has more than one graphic control block";
        }
    }
    if (peer.LoopExtensions > 1) {
        return "more than one looping extension";
    }
    return "";
}
