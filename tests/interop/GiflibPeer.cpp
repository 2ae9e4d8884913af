/*
 * Connects the tests to giflib in both directions, entirely in memory. GiflibDecode opens a byte
 * vector through a read callback, slurps the whole stream, and flattens screen, frames, graphic
 * control data and looping extensions into a PeerImage. GiflibEncode does the reverse, writing a
 * PeerImage through giflib's low-level put calls into a vector via a write callback. The anonymous
 * helpers move colour tables between giflib's ColorMapObject and flat r, g, b byte vectors.
 */
#include "GiflibPeer.h"

#include <gif_lib.h>

#include <cstring>

namespace {

// Read position in a borrowed byte vector, passed to giflib as UserData. The vector must outlive
// the decoder.
struct ReadCursor {
    const std::vector<uint8_t>* Bytes;
    size_t Position;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* cursor = static_cast<ReadCursor*>(gif->UserData);
    // Clamps to the bytes left, so reads near the end return fewer than count and then zero.
    const size_t n = std::min<size_t>(static_cast<size_t>(count), cursor->Bytes->size() - cursor->Position);
    std::memcpy(buffer, cursor->Bytes->data() + cursor->Position, n);
    cursor->Position += n;
    return static_cast<int>(n);
}

int WriteToMemory(GifFileType* gif, const GifByteType* buffer, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), buffer, buffer + count);
    return count;
}

// Flattens a table to r, g, b triples; a null map gives an empty vector.
std::vector<uint8_t> Colors(const ColorMapObject* map)
{
    std::vector<uint8_t> colors;
    if (map != nullptr) {
        for (int i = 0; i < map->ColorCount; ++i) {
            colors.push_back(map->Colors[i].Red);
            colors.push_back(map->Colors[i].Green);
            colors.push_back(map->Colors[i].Blue);
        }
    }
    return colors;
}

// An empty vector gives nullptr, so no table is written. Otherwise count is size / 3 and leftover
// bytes are ignored: 7 bytes give 2 entries.
ColorMapObject* MakeMap(const std::vector<uint8_t>& colors)
{
    if (colors.empty()) {
        return nullptr;
    }
    const int count = static_cast<int>(colors.size() / 3);
    std::vector<GifColorType> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries[static_cast<size_t>(i)] = GifColorType{colors[3 * i], colors[3 * i + 1], colors[3 * i + 2]};
    }
    return GifMakeMapObject(count, entries.data());
}

}  // namespace

// Reads the whole stream. On failure, Error holds giflib's message and the other fields keep their
// defaults.
PeerImage GiflibDecode(const std::vector<uint8_t>& bytes)
{
    PeerImage result;
    ReadCursor cursor{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&cursor, &ReadFromMemory, &error);
    if (gif == nullptr) {
        result.Error = std::string("giflib cannot open: ") + GifErrorString(error);
        return result;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        result.Error = std::string("giflib cannot read: ") + GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return result;
    }
    result.Width = gif->SWidth;
    result.Height = gif->SHeight;
    result.Background = gif->SBackGroundColor;
    result.GlobalColors = Colors(gif->SColorMap);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        PeerFrame frame;
        frame.Left = saved.ImageDesc.Left;
        frame.Top = saved.ImageDesc.Top;
        frame.Width = saved.ImageDesc.Width;
        frame.Height = saved.ImageDesc.Height;
        frame.Interlaced = saved.ImageDesc.Interlace;
        frame.LocalColors = Colors(saved.ImageDesc.ColorMap);
        // Takes Width × Height bytes from the raster, for example 64 for an 8 × 8 frame.
        frame.Pixels.assign(saved.RasterBits, saved.RasterBits + static_cast<size_t>(frame.Width) * frame.Height);
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            frame.HasControl = true;
            frame.Delay = gcb.DelayTime;
            frame.Disposal = gcb.DisposalMode;
            frame.TransparentIndex = gcb.TransparentColor;
        }
        for (int e = 0; e < saved.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = saved.ExtensionBlocks[e];
            // Every graphic control block in the frame's extensions is counted, so duplicates show
            // up.
            frame.ControlBlocks += block.Function == GRAPHICS_EXT_FUNC_CODE ? 1 : 0;
            // Only an 11-byte application block with one of the two looping identities counts. Its
            // data is the next extension block.
            if (block.Function != APPLICATION_EXT_FUNC_CODE || block.ByteCount != 11 ||
                (std::memcmp(block.Bytes, "NETSCAPE2.0", 11) != 0 && std::memcmp(block.Bytes, "ANIMEXTS1.0", 11) != 0)) {
                continue;
            }
            ++result.LoopExtensions;
            const bool hasData = e + 1 < saved.ExtensionBlockCount;
            const ExtensionBlock* data = hasData ? &saved.ExtensionBlocks[e + 1] : nullptr;
            // A data block {1, 0x2C, 0x01} gives 0x2C | 0x01 << 8 = 300. The LoopCount < 0 check
            // means only the first looping extension sets it, while every one is counted in
            // LoopExtensions.
            if (data != nullptr && data->ByteCount >= 3 && data->Bytes[0] == 1 && result.LoopCount < 0) {
                result.LoopCount = data->Bytes[1] | (data->Bytes[2] << 8);
            }
        }
        result.Frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &error);
    return result;
}

std::vector<uint8_t> GiflibEncode(const PeerImage& image)
{
    std::vector<uint8_t> out;
    int error = 0;
    // Output grows in out through WriteToMemory. If the open fails, the empty vector is returned.
    GifFileType* gif = EGifOpen(&out, &WriteToMemory, &error);
    if (gif == nullptr) {
        return out;
    }
    // Asks for a GIF89 header, which extension blocks need.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeMap(image.GlobalColors);
    bool ok = EGifPutScreenDesc(gif, image.Width, image.Height, 8, image.Background, global) == GIF_OK;
    GifFreeMapObject(global);
    // ok stops the loop at the first failed call. Later calls are also short-circuited by ok &&.
    for (size_t i = 0; ok && i < image.Frames.size(); ++i) {
        const PeerFrame& frame = image.Frames[i];
        // The looping extension goes only before the first frame, and only when LoopCount is 0 or
        // more.
        if (i == 0 && image.LoopCount >= 0) {
            GifByteType identity[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
            // The count is split little-endian: 300 becomes {1, 0x2C, 0x01}.
            GifByteType loop[3] = {1, static_cast<GifByteType>(image.LoopCount & 0xFF),
                                   static_cast<GifByteType>(image.LoopCount >> 8)};
            ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                 EGifPutExtensionBlock(gif, 11, identity) == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
                 EGifPutExtensionTrailer(gif) == GIF_OK;
        }
        if (frame.HasControl) {
            GraphicsControlBlock gcb{};
            gcb.DelayTime = frame.Delay;
            gcb.DisposalMode = frame.Disposal;
            gcb.TransparentColor = frame.TransparentIndex;
            GifByteType block[4];
            // Packs delay, disposal and transparent index into giflib's 4-byte block.
            EGifGCBToExtension(&gcb, block);
            ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK;
        }
        ColorMapObject* local = MakeMap(frame.LocalColors);
        ok = ok && EGifPutImageDesc(gif, frame.Left, frame.Top, frame.Width, frame.Height, frame.Interlaced, local) == GIF_OK;
        GifFreeMapObject(local);
        // giflib keeps a copy of the last local map and does not free it itself.
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
        // Lines go in stream order: interlaced images by passes.
        std::vector<int> rows;
        if (frame.Interlaced) {
            // For Height 10, the passes give rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
            const int starts[] = {0, 4, 2, 1};
            const int steps[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = starts[pass]; y < frame.Height; y += steps[pass]) {
                    rows.push_back(y);
                }
            }
        } else {
            for (int y = 0; y < frame.Height; ++y) {
                rows.push_back(y);
            }
        }
        for (int y : rows) {
            // Pixels holds rows top-down, Width bytes each, so row y starts at y × Width.
            std::vector<GifPixelType> line(frame.Pixels.begin() + static_cast<long>(y) * frame.Width,
                                           frame.Pixels.begin() + static_cast<long>(y + 1) * frame.Width);
            ok = ok && EGifPutLine(gif, line.data(), frame.Width) == GIF_OK;
        }
    }
    // The file is closed even after a failure, and any partial output is then dropped, so callers
    // see an empty vector.
    EGifCloseFile(gif, &error);
    if (!ok) {
        out.clear();
    }
    return out;
}
