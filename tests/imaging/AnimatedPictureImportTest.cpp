// Animated WebP and PNG files read as frames: what the export writes comes back as the same screens for
// the same times; times in milliseconds become hundredths without drifting; damaged and hostile
// files fail with a clear error and nothing else.

#include "imaging/Animation.h"
#include "imaging/AnimationFileExport.h"
#include "imaging/ComposedScreens.h"
#include "imaging/AnimatedPictureImport.h"
#include "platform/ApngReader.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "tests/platform/VideoTestTools.h"
#include "tests/support/TempDir.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/support/ScopedMemoryBudget.h"

#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace optfix;

std::vector<int> Delays(const TGIFImage& document)
{
    // The delay of each frame, in frame order, taken through the fixture's DelayOf.
    std::vector<int> delays;
    for (int i = 0; i < document.FrameList().ItemCount(); ++i) {
        delays.push_back(DelayOf(*document.FrameList().FrameAt(i)));
    }
    return delays;
}

std::vector<ScreenPixels> Screens(const TGIFImage& document)
{
    // Every composed screen of the document in order, so two documents compare by what a viewer
    // sees, whatever frames they are made of.
    const Animation animation = Animation::FromDocument(document);
    ComposedScreens screens(animation);
    std::vector<ScreenPixels> all;
    for (int i = 0; i < screens.Count(); ++i) {
        all.push_back(screens.At(i));
    }
    return all;
}

std::unique_ptr<TGIFImage> TransparentAnimation()
{
    // A 4 × 3 canvas with four frames on a 4-colour table; the smaller frames sit at (1,1), (0,0)
    // and (2,2). Their last arguments are the delays 0, 7, 5 and 300 that come back as 10, 7, 5
    // and 300.
    auto document = Document(4, 3, {Red, Green, Blue, White},
                              {Frame(0, 0, 4, 3, "012301230123", 1, -1, 0), Frame(1, 1, 2, 2, "3030", 2, 3, 7),
                               Frame(0, 0, 2, 1, "11", 1, -1, 5), Frame(2, 2, 2, 1, "22", 0, 0, 300)});
    // A loop extension of 4 reads back as play count 4.
    document->SetLoopExtension(4);
    return document;
}

std::vector<uint8_t> WebPOf(const TGIFImage& document)
{
    // Encodes through the export with the document's play count. The format is left at its
    // default, which ReadWebPAnimation reads.
    AnimationFileOptions options;
    options.PlayCount = PlayCountOf(document);
    return EncodeAnimationFile(Animation::FromDocument(document), options);
}

// A lossless WebP made by libwebp's own encoder (so that any timing can be had): the screens of
// width × height pixels, each lasting its number of milliseconds.
std::vector<uint8_t> LibWebP(int width, int height, const std::vector<std::vector<uint32_t>>& screens,
                             const std::vector<int>& milliseconds)
{
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    // Timestamps are start times in milliseconds: each screen is added at the sum of the lengths
    // before it, so lengths 33, 33, 34 give 0, 33, 66.
    int time = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        std::vector<uint32_t> pixels = screens[i];
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        picture.argb = pixels.data();
        picture.argb_stride = width;
        EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &picture, time, &config));
        time += milliseconds[i];
    }
    // A last call with no picture at the total time (100 in that example) gives the final screen
    // its length.
    WebPAnimEncoderAdd(encoder, nullptr, time, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    // The bytes are copied out before WebPDataClear frees the assembled data.
    std::vector<uint8_t> bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

// 2 × 1 screens of colours of their own, each lasting its number of milliseconds.
std::vector<uint8_t> WebPLasting(const std::vector<int>& milliseconds)
{
    std::vector<std::vector<uint32_t>> screens;
    for (size_t i = 0; i < milliseconds.size(); ++i) {
        // Opaque colours (alpha 0xFF) stepping by 0x010203: screen 0 is 0xFF010203 and screen 1 is
        // 0xFF020406, so no screen equals the one before.
        screens.push_back(std::vector<uint32_t>(2, 0xFF000000u + static_cast<uint32_t>(i + 1) * 0x010203u));
    }
    return LibWebP(2, 1, screens, milliseconds);
}

}  // namespace

TEST(WebPImport, WhatTheExportWritesComesBackAsTheSameScreensTimesAndLoops)
{
    const auto original = TransparentAnimation();
    const std::vector<uint8_t> webp = WebPOf(*original);
    TGIFImage read;
    ReadWebPAnimation(webp.data(), webp.size(), read);
    EXPECT_EQ(Screens(read), Screens(*original));
    // Delay 0 plays as 10 hundredths, and that is what the WebP file keeps.
    EXPECT_EQ(Delays(read), (std::vector<int>{10, 7, 5, 300}));
    EXPECT_EQ(PlayCountOf(read), 4);
}

TEST(WebPImport, MillisecondsBecomeHundredthsThatAddUpToTheWholeTime)
{
    const struct {
        const char* Name;
        std::vector<int> Milliseconds;
        std::vector<int> Delays;
    } cases[] = {
        // 30 screens a second: each starts at its own time rounded, so none drifts.
        {"a third of a tenth each", {33, 33, 34, 33, 33, 34}, {3, 4, 3, 3, 4, 3}},
        // A screen shown for less than 2 hundredths after the one before joins it.
        {"a screen too short to be shown", {5, 95, 100}, {10, 10}},
        {"whole hundredths stay as they are", {20, 1230, 70}, {2, 123, 7}},
    };
    // First case: starts 0, 33, 66, 100, 133, 166 and end 200 ms round to 0, 3, 7, 10, 13, 17, 20
    // hundredths, whose differences 3, 4, 3, 3, 4, 3 add up to the whole 20. Second case: starts
    // 0, 5, 100 and end 200; the 5 ms screen joins the one before, leaving 10 and 10. Third case:
    // whole hundredths divide exactly.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> webp = WebPLasting(c.Milliseconds);
        TGIFImage read;
        ReadWebPAnimation(webp.data(), webp.size(), read);
        EXPECT_EQ(Delays(read), c.Delays);
    }
}

TEST(WebPImport, DamagedAndHostileFilesFailWithAClearError)
{
    const std::vector<uint8_t> good = WebPOf(*TransparentAnimation());
    // The canvas field and the cuts below need at least this many bytes.
    ASSERT_GT(good.size(), 40u);
    // The canvas size of the extended header: 24 bits each for width - 1 and height - 1.
    constexpr size_t kCanvasField = 24;
    // Width and height minus one are written little-endian, 3 bytes each; for example, 2 × 2 gives
    // 1, 0, 0 and 1, 0, 0.
    const auto withCanvas = [&good](int width, int height) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 3; ++i) {
            bytes[kCanvasField + static_cast<size_t>(i)] = static_cast<uint8_t>((width - 1) >> (8 * i));
            bytes[kCanvasField + 3 + static_cast<size_t>(i)] = static_cast<uint8_t>((height - 1) >> (8 * i));
        }
        return bytes;
    };
    // The first size bytes of the good file.
    const auto cut = [&good](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)); };
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Message;
    } cases[] = {
        {"empty", {}, "no WebP file"},
        {"a GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "no WebP file"},
        {"the signature alone", cut(12), "damaged or cut short"},
        {"cut inside the header", cut(20), "damaged or cut short"},
        {"cut inside the first frame", cut(good.size() / 2), "cut short"},
        {"cut one byte short", cut(good.size() - 1), "cut short"},
        {"a canvas smaller than its frames", withCanvas(2, 2), "outside the canvas"},
        {"a canvas of 16384 × 16384 pixels", withCanvas(16384, 16384), "needs"},
    };
    // A 64-megabyte budget for the reader. 16384 × 16384 is over 268 million pixels, beyond the
    // budget at any pixel size, so that case must be refused for memory.
    const ScopedMemoryBudget budget(64 * MemoryBudget::kMegabyte);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGIFImage read;
        try {
            ReadWebPAnimation(c.Bytes.data(), c.Bytes.size(), read);
            // Reaching this line means the read did not throw, so the case was not refused.
            ADD_FAILURE() << "read " << read.FrameList().ItemCount() << " frames";
        } catch (const Exception& e) {
            // Only part of the message is checked, so the wording around it can change.
            EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
        }
        // A failed read leaves the document with no frames, not with part of the file.
        EXPECT_EQ(read.FrameList().ItemCount(), 0);
    }
}

TEST(WebPImport, ScreensOfMoreColoursThanATableAreReduced)
{
    // 300 colours in one screen of 300 × 1 pixels.
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 300; ++i) {
        pixels.push_back(0xFF000000u | (i * 0x00C0FFEEu & 0xFFFFFFu));
    }
    // One 100 ms screen made by libwebp's encoder.
    const std::vector<uint8_t> webp = LibWebP(300, 1, {pixels}, {100});
    TGIFImage read;
    ReadWebPAnimation(webp.data(), webp.size(), read);
    ASSERT_EQ(read.FrameList().ItemCount(), 1);
    EXPECT_EQ(read.Width(), 300);
    // A GIF table holds at most 256 entries, so the reader must cut the screen's colours down to
    // fit.
    EXPECT_LE(read.FrameList().FrameAt(0)->ActiveTable().EntryCount(), 256);
}

namespace {

std::vector<uint8_t> ApngOf(const TGIFImage& document)
{
    // Like WebPOf, but with the APNG format chosen.
    AnimationFileOptions options;
    options.Format = TAnimationFileFormat::APNG;
    options.PlayCount = PlayCountOf(document);
    return EncodeAnimationFile(Animation::FromDocument(document), options);
}

// The bytes with a chunk's CRC made right again after a change inside it (so that what is
// tested is the change, not the CRC).
void FixCrc(std::vector<uint8_t>& bytes, size_t chunkAt)
{
    // A PNG chunk is a 4-byte big-endian length, the 4-byte type, the body and a CRC-32 over type
    // and body. The CRC is written big-endian right after the body.
    const uint32_t length = (uint32_t{bytes[chunkAt]} << 24) | (uint32_t{bytes[chunkAt + 1]} << 16) |
                            (uint32_t{bytes[chunkAt + 2]} << 8) | bytes[chunkAt + 3];
    const uLong crc = crc32(0, bytes.data() + chunkAt + 4, length + 4);
    for (int i = 0; i < 4; ++i) {
        bytes[chunkAt + 8 + length + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
}

size_t ChunkAt(const std::vector<uint8_t>& bytes, const char* type, int which = 0)
{
    // Walks from just past the 8-byte PNG signature, stepping 12 + length bytes per chunk. If no
    // chunk matches, it records a test failure and returns 0.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const uint32_t length = (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                                (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        // which is counted down only on a type match, so it selects the which-th chunk of that
        // type, counting from 0.
        if (std::memcmp(bytes.data() + at + 4, type, 4) == 0 && which-- == 0) {
            return at;
        }
        at += 12 + length;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

}  // namespace

TEST(ApngImport, WhatTheExportWritesComesBackAsTheSameScreensTimesAndLoops)
{
    const auto original = TransparentAnimation();
    const std::vector<uint8_t> apng = ApngOf(*original);
    ASSERT_TRUE(IsAnimatedPng(apng.data(), apng.size()));
    TGIFImage read;
    ReadApngAnimation(apng.data(), apng.size(), read);
    EXPECT_EQ(Screens(read), Screens(*original));
    EXPECT_EQ(Delays(read), (std::vector<int>{10, 7, 5, 300}));
    EXPECT_EQ(PlayCountOf(read), 4);
}

TEST(ApngImport, FFmpegsApngOfAGifComesBackAsTheGifsScreens)
{
    if (!ProgramAvailable("ffmpeg")) {
        GTEST_SKIP() << "the ffmpeg program is not installed";
    }
    TempDir dir;
    const auto original = TransparentAnimation();
    original->SaveToFile(dir.File("in.gif"));
    ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-i", dir.File("in.gif"), "-plays", "4", "-f", "apng",
                          dir.File("out.png")}),
              0);
    const std::vector<uint8_t> bytes = ReadFileBytes(dir.File("out.png"));
    TGIFImage read;
    ReadApngAnimation(bytes.data(), bytes.size(), read);
    TGIFImage reloaded;
    reloaded.LoadFromFile(dir.File("in.gif"));
    // FFmpeg's muxer keeps the screens; it times them in its own way.
    EXPECT_EQ(Screens(read), Screens(reloaded));
}

TEST(ApngImport, DamagedAndHostileFilesFailWithAClearError)
{
    const std::vector<uint8_t> good = ApngOf(*TransparentAnimation());
    // Overwrites bytes at an offset inside the which-th chunk's body (8 bytes past its start) and
    // fixes the CRC, so the reader sees a valid chunk with one field changed.
    const auto changed = [&good](const char* chunk, size_t offset, std::vector<uint8_t> value, int which = 0) {
        std::vector<uint8_t> bytes = good;
        const size_t at = ChunkAt(bytes, chunk, which);
        std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + offset));
        FixCrc(bytes, at);
        return bytes;
    };
    const auto cut = [&good](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)); };
    std::vector<uint8_t> badCrc = good;
    // Offset 10 lies in IHDR's width; one bit is flipped and the CRC left stale.
    badCrc[ChunkAt(good, "IHDR") + 10] ^= 1;
    // IHDR's body has width at 0, height at 4 and interlace method at 12. fcTL's body has sequence
    // at 0, x offset at 12, dispose at 24 and blend at 25. acTL starts with the frame count. So
    // {0,2,0,0} makes the width 131072, {0,0,1,0} moves the second frame 256 pixels right, and 9
    // frames are claimed where 4 are written.
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Message;
    } cases[] = {
        {"empty", {}, "no PNG file"},
        {"the signature alone", cut(8), "cut short"},
        {"cut inside the header", cut(20), "cut short"},
        {"cut inside the first frame", cut(ChunkAt(good, "IDAT") + 20), "cut short"},
        {"cut one byte short", cut(good.size() - 1), "cut short"},
        {"a damaged header", badCrc, "CRC"},
        {"a canvas of 65535 × 65535 pixels", changed("IHDR", 0, {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}), "needs"},
        {"a canvas beyond 65536 pixels", changed("IHDR", 0, {0, 2, 0, 0}), "size is"},
        {"a frame outside the canvas", changed("fcTL", 12, {0, 0, 1, 0}, 1), "outside the canvas"},
        {"more frames declared than held", changed("acTL", 0, {0, 0, 0, 9}), "declares 9 frames and holds 4"},
        {"frames out of order", changed("fcTL", 0, {0, 0, 0, 7}, 1), "out of order"},
        {"interlaced, with its data laid out whole", changed("IHDR", 12, {1}), "damaged or cut short"},
        {"an unknown interlace method", changed("IHDR", 12, {2}), "interlace method is unknown"},
        {"an unknown blend", changed("fcTL", 25, {7}), "unknown"},
    };
    // The same 64-megabyte budget; 65535 × 65535 pixels cannot fit in it.
    const ScopedMemoryBudget budget(64 * MemoryBudget::kMegabyte);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGIFImage read;
        try {
            ReadApngAnimation(c.Bytes.data(), c.Bytes.size(), read);
            ADD_FAILURE() << "read " << read.FrameList().ItemCount() << " frames";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
        }
        // A failed read keeps no partial frames.
        EXPECT_EQ(read.FrameList().ItemCount(), 0);
    }
}

namespace {

// Every screen the reader shows with the time it ends.
std::vector<std::pair<std::vector<uint32_t>, int64_t>> Played(const std::vector<uint8_t>& bytes)
{
    TApngReader reader(bytes.data(), bytes.size());
    // Each screen is width × height values of 32 bits, copied out at once together with its end
    // time, before Next is called again.
    const size_t pixels = static_cast<size_t>(reader.Width()) * static_cast<size_t>(reader.Height());
    std::vector<std::pair<std::vector<uint32_t>, int64_t>> played;
    const uint32_t* screen = nullptr;
    int64_t end = 0;
    // Next fills the screen and its end time until it returns false.
    while (reader.Next(screen, end)) {
        played.emplace_back(std::vector<uint32_t>(screen, screen + pixels), end);
    }
    return played;
}

void PutChunk(std::vector<uint8_t>& out, const char* type, std::vector<uint8_t> body)
{
    // The chunk layout is as in FixCrc. The CRC starts as 4 zero bytes and is then computed from
    // the length field at at.
    const uint32_t length = static_cast<uint32_t>(body.size());
    out.insert(out.end(), {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                           static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    const size_t at = out.size() - 4;
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), 4, 0);
    FixCrc(out, at);
}

// A still PNG made an animation of its one picture: acTL and fcTL in front of its image data.
std::vector<uint8_t> AsOneFrameApng(const std::vector<uint8_t>& png)
{
    const size_t imageData = ChunkAt(png, "IDAT");
    std::vector<uint8_t> out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(imageData));
    // Everything before the first IDAT is kept. acTL declares 1 frame and 0 plays, which APNG
    // takes as endless.
    PutChunk(out, "acTL", {0, 0, 0, 1, 0, 0, 0, 0});
    std::vector<uint8_t> control = {0, 0, 0, 0};
    // The frame's width and height are copied from IHDR's first 8 body bytes, so the frame covers
    // the canvas.
    const size_t size = ChunkAt(png, "IHDR") + 8;
    control.insert(control.end(), png.begin() + static_cast<std::ptrdiff_t>(size),
                   png.begin() + static_cast<std::ptrdiff_t>(size + 8));
    // x and y offsets 0, a delay of 1/10 s (numerator 1, denominator 10), dispose and blend 0.
    control.insert(control.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0});
    PutChunk(out, "fcTL", control);
    // The IDAT and everything after it follow the control chunk, so the still picture is also the
    // first frame.
    out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(imageData), png.end());
    return out;
}

// The whole chunk (length, type, body and CRC) at `at`.
std::vector<uint8_t> WholeChunk(const std::vector<uint8_t>& bytes, size_t at)
{
    const uint32_t length = (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                            (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    // 12 covers the length, type and CRC fields around the body.
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + 12 + length));
}

// A one-frame APNG rewritten with its still picture apart from the animation, as some makers
// write files: the picture (IDAT) comes first, shown only by programs that do not animate, and
// the frame's data follows its control chunk in an fdAT chunk.
std::vector<uint8_t> WithTheStillApart(const std::vector<uint8_t>& apng)
{
    const size_t control = ChunkAt(apng, "fcTL");
    const size_t imageData = ChunkAt(apng, "IDAT");
    // Chunks before the control chunk are kept; the still IDAT comes next, ahead of any control,
    // so it belongs to no frame.
    std::vector<uint8_t> out(apng.begin(), apng.begin() + static_cast<std::ptrdiff_t>(control));
    const std::vector<uint8_t> still = WholeChunk(apng, imageData);
    out.insert(out.end(), still.begin(), still.end());
    const std::vector<uint8_t> frameControl = WholeChunk(apng, control);
    out.insert(out.end(), frameControl.begin(), frameControl.end());
    std::vector<uint8_t> frameData = {0, 0, 0, 1};
    // The fdAT body is sequence number 1 followed by the IDAT's body, stripped of its length, type
    // and CRC.
    frameData.insert(frameData.end(), still.begin() + 8, still.end() - 4);
    PutChunk(out, "fdAT", frameData);
    // Nothing after the first IDAT in the input is carried over, so the input is expected to hold
    // its picture in one IDAT.
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace

TEST(ApngImport, AStillPictureApartFromTheAnimationIsNotAFrame)
{
    const auto document = Document(2, 1, {Red, Blue}, {Frame(0, 0, 2, 1, "01", 1, -1, 10)});
    const std::vector<uint8_t> apng = ApngOf(*document);

    // Only the one frame plays; the still before the control chunk adds no screen, and the screens
    // equal those of the file as made.
    const auto played = Played(WithTheStillApart(apng));
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played, Played(apng));
}

TEST(ApngImport, InterlacedFilesShowTheSameScreensAsPlainOnes)
{
    // Pictures of 13 × 7 pixels, where some of the seven passes of a small frame are empty.
    if (!ProgramAvailable("ffmpeg")) {
        GTEST_SKIP() << "the ffmpeg program is not installed";
    }
    TempDir dir;
    // FFmpeg's APNGs of 8 and 16 bits in every colour type; the frames after the first are the
    // rectangles that change.
    for (const char* format : {"rgb24", "rgba", "pal8", "gray", "gray16be", "ya8", "rgba64be"}) {
        SCOPED_TRACE(format);
        std::vector<std::vector<uint8_t>> files;
        // +ildct and -ildct make an interlaced and a plain file of the same frames.
        for (const char* flags : {"+ildct", "-ildct"}) {
            ASSERT_EQ(RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=13x7:rate=5:duration=0.6",
                                  "-pix_fmt", format, "-flags", flags, "-plays", "2", "-f", "apng", "-y",
                                  dir.File("out.png")}),
                      0);
            // The same file name is reused; each file is read before the next run overwrites it.
            files.push_back(ReadFileBytes(dir.File("out.png")));
        }
        // Byte 12 of IHDR's body is the interlace method; it must be 1 (Adam7) for the comparison
        // to test anything.
        ASSERT_EQ(files[0][ChunkAt(files[0], "IHDR") + 8 + 12], 1) << "interlaced";
        // Screens and end times of the plain file; there must be more than one.
        const auto played = Played(files[1]);
        ASSERT_GT(played.size(), 1u);
        EXPECT_EQ(Played(files[0]), played);
    }
    // ImageMagick's grey pictures of 1, 2 and 4 bits, where a row's pass ends inside a byte.
    if (!ProgramAvailable("convert-im6.q16")) {
        // Without ImageMagick the grey-depth checks are skipped, and the test passes on the first
        // part alone.
        return;
    }
    for (const char* depth : {"1", "2", "4"}) {
        SCOPED_TRACE(std::string(depth) + " bits");
        std::vector<std::vector<uint8_t>> files;
        for (const char* interlace : {"PNG", "None"}) {
            // A 13 × 7 grey pattern of seven levels, (3i + 5j) mod 7 scaled to 0–1, written
            // interlaced and plain.
            ASSERT_EQ(RunProgram({"convert-im6.q16", "-size", "13x7", "xc:black", "-fx", "((i*3+j*5)%7)/6",
                                  "-colorspace", "Gray", "-depth", depth, "-interlace", interlace,
                                  dir.File("still.png")}),
                      0);
            // The stills are turned into one-frame APNGs so that the APNG reader decodes them.
            files.push_back(AsOneFrameApng(ReadFileBytes(dir.File("still.png"))));
        }
        // Byte 8 of IHDR's body is the bit depth, checked against the depth asked for.
        ASSERT_EQ(files[0][ChunkAt(files[0], "IHDR") + 8 + 8], std::stoi(depth));
        EXPECT_EQ(Played(files[0]), Played(files[1]));
    }
}
