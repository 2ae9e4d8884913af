/*
 * Tests for how a frame of a GIF document is turned into pixels and drawn. GetFrameBitmap renders
 * the frame's indices into a cached 8-bit bitmap, using the frame's local table if it has one and
 * the document's global table otherwise. From the transparent index it builds a one-bit mask, and
 * that mask must still match after changes that force a new render. Rendering reports progress
 * through the document's OnProgress handler, and an EAbort thrown from that handler cancels the
 * render quietly. Other tests cover display dithering onto the 216-colour cube, and DrawFrame,
 * ScaleFrameRect and DrawFrameScaled painting onto a canvas.
 */
#include "AnimationBuilder.h"

#include "gif/TGIFLocalColorMap.h"
#include "platform/Exceptions.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace anim;

namespace {

// Copies Width() bytes of one scan line, which matches one byte per pixel, so it is only
// meaningful for the 8-bit index bitmaps the tests compare.
std::vector<uint8_t> RowOf(const TBitmap& bitmap, int y)
{
    const uint8_t* row = bitmap.ScanLine(y);
    return std::vector<uint8_t>(row, row + bitmap.Width());
}

// Mask bits as a string, '1' where the mask is set.
std::string MaskText(const TBitmap& mask)
{
    std::string text;
    for (int y = 0; y < mask.Height(); ++y) {
        const uint8_t* row = mask.ScanLine(y);
        for (int x = 0; x < mask.Width(); ++x) {
            // Bits are packed most significant first: pixel x is in byte x / 8 under mask 0x80 >>
            // (x % 8), so x = 9 tests byte 1 with 0x40; rows are joined with no separator.
            text += (row[x / 8] & (0x80 >> (x % 8))) != 0 ? '1' : '0';
        }
    }
    return text;
}

// Every document plays with display dithering switched off unless a test asks for it; with the
// default options dithering depends on the display the tests run on.
std::unique_ptr<TGIFImage> Document(int width, int height)
{
    auto doc = MakeDocument(width, height);
    // Only the dither bit is cleared, and every other playback option from MakeDocument is kept.
    doc->SetPlaybackOptions(doc->PlaybackOptions() & ~poDitherDisplay);
    return doc;
}

} // namespace

TEST(FrameRendering, DirectRenderingCopiesIndicesWithTheFramePalette)
{
    auto doc = Document(3, 2);
    // The pixel string lists indices row by row, so "012321" at width 3 gives the rows 0 1 2 and 3
    // 2 1 checked below.
    TGIFSubImage* frame = AddFrame(*doc, {0, 0, 3, 2, "012321"});
    TBitmap* bitmap = frame->GetFrameBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf8bit);
    ASSERT_EQ(bitmap->Width(), 3);
    ASSERT_EQ(bitmap->Height(), 2);
    EXPECT_EQ(RowOf(*bitmap, 0), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(RowOf(*bitmap, 1), (std::vector<uint8_t>{3, 2, 1}));
    // PixelColor resolves an index through the bitmap's palette, so these checks show that the
    // global table reached the bitmap.
    EXPECT_EQ(bitmap->PixelColor(2, 0), Green);
    EXPECT_EQ(bitmap->PixelColor(0, 1), Blue);
    // The frame has no transparent index, so no mask is built.
    EXPECT_EQ(frame->TransparencyMask(), nullptr);
    // Cached: the same bitmap again.
    EXPECT_EQ(frame->GetFrameBitmap(), bitmap);
}

TEST(FrameRendering, LocalTableWinsOverTheGlobalOne)
{
    auto doc = Document(2, 1);
    TGIFSubImage* frame = AddFrame(*doc, {0, 0, 2, 1, "01"});
    // The local colours are added before the first GetFrameBitmap, so that first render already
    // uses them instead of the global table.
    frame->LocalTable().AddColor(RGBColor(10, 20, 30));
    frame->LocalTable().AddColor(RGBColor(40, 50, 60));
    TBitmap* bitmap = frame->GetFrameBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->PixelColor(0, 0), RGBColor(10, 20, 30));
    EXPECT_EQ(bitmap->PixelColor(1, 0), RGBColor(40, 50, 60));
}

namespace {

// One mask case: pixel digits for a 17x2 frame, the transparent index (-1 in the opaque case) and
// the expected MaskText string.
struct MaskCase {
    const char* name;
    std::string pixels;
    int transparent;
    std::string expectedMask;  // empty: no mask at all
};

// In index_unused_gives_no_mask, index 3 is transparent but no pixel uses it, and the expected
// result is no mask rather than an all-zero one.
class FrameMask : public ::testing::TestWithParam<MaskCase> {};

} // namespace

TEST_P(FrameMask, MarksExactlyTheTransparentPixels)
{
    const MaskCase& c = GetParam();
    auto doc = Document(17, 2);
    TGIFSubImage* frame = AddFrame(*doc, {0, 0, 17, 2, c.pixels, 0, c.transparent});
    // The mask is produced by rendering, so the bitmap is requested first.
    ASSERT_NE(frame->GetFrameBitmap(), nullptr);
    // An empty expected string means both accessors must report no mask.
    if (c.expectedMask.empty()) {
        EXPECT_EQ(frame->TransparencyMask(), nullptr);
        EXPECT_FALSE(frame->HasTransparencyMask());
        return;
    }
    ASSERT_NE(frame->TransparencyMask(), nullptr);
    EXPECT_TRUE(frame->HasTransparencyMask());
    EXPECT_EQ(frame->TransparencyMask()->Width(), 17);
    EXPECT_EQ(frame->TransparencyMask()->Height(), 2);
    EXPECT_EQ(MaskText(*frame->TransparencyMask()), c.expectedMask);
}

// 17 pixels a row: the mask rows span three bytes, so the bit order across bytes shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameMask,
    ::testing::Values(
        MaskCase{"scattered", "20000000120000002" "00000000000000003", 2,
                 "10000000010000001" "00000000000000000"},
        MaskCase{"whole_second_row", "11111111111111111" "33333333333333333", 3,
                 "00000000000000000" "11111111111111111"},
        MaskCase{"index_unused_gives_no_mask", "11111111111111111" "00000000000000000", 3, ""},
        MaskCase{"opaque_frame_gives_no_mask", "11111111111111111" "22222222222222222", -1, ""}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST(FrameRendering, StaleMaskIsRebuiltOnRequest)
{
    auto doc = Document(2, 1);
    // Pixels "12" with index 2 transparent: only the second pixel is masked.
    TGIFSubImage* frame = AddFrame(*doc, {0, 0, 2, 1, "12", 0, 2});
    ASSERT_TRUE(frame->HasTransparencyMask());
    // Freeing the mask only marks it stale, and HasTransparencyMask then rebuilds it from the
    // frame, so the text is again "01".
    frame->FreeTransparencyMask();
    EXPECT_TRUE(frame->MaskStale());
    EXPECT_TRUE(frame->HasTransparencyMask());
    EXPECT_EQ(MaskText(*frame->TransparencyMask()), "01");
}

namespace {

// Colours of a row drawn into white: W white, K black, R red, G green, B blue, ? anything else.
std::string DrawnRow(TGIFSubImage& frame, int width, bool masked)
{
    TBitmap target;
    target.SetPixelFormat(TPixelFormat::pf24bit);
    // The target is drawn on as a white 24-bit bitmap, so any pixel the frame leaves alone reads
    // back as W.
    target.SetSize(width, 1);  // white
    // The destination rectangle is the whole target, so each frame pixel maps to one target pixel
    // when the frame fills the logical screen.
    frame.DrawFrame(target.Canvas(), Rect(0, 0, width, 1), masked);
    std::string seen;
    for (int x = 0; x < width; ++x) {
        const TColor c = target.PixelColor(x, 0);
        // White is tested first, and any colour outside the five letters becomes '?', so an off
        // colour fails the comparison visibly.
        seen += c == clWhite ? 'W' : c == Black ? 'K' : c == Red ? 'R' : c == Green ? 'G' : c == Blue ? 'B' : '?';
    }
    return seen;
}

// One change applied after the first masked drawing, with the mask and the drawing expected
// afterwards.
struct MaskAfterCase {
    const char* name;
    std::function<void(TGIFImage&, TGIFSubImage&)> change;
    std::string expectedMask;  // empty: no mask
    std::string expectedDrawing;
};

// gtest would otherwise print the struct's bytes, including the std::function, so only the name is
// printed.
void PrintTo(const MaskAfterCase& c, std::ostream* out)
{
    *out << c.name;
}

class MaskAfterChange : public ::testing::TestWithParam<MaskAfterCase> {};

// Starts rendering the frame and cancels it from the progress handler, as the user's Cancel does.
void CancelNextRender(TGIFImage& doc, TGIFSubImage& frame)
{
    // Throwing EAbort once rendering is running cancels it, and GetFrameBitmap then returns
    // nullptr without the exception escaping.
    doc.OnProgress = [](TObject*, TProgressStage stage, uint8_t, bool, const TRect&, const std::string&) {
        if (stage == TProgressStage::psRunning) {
            throw EAbort();
        }
    };
    EXPECT_EQ(frame.GetFrameBitmap(), nullptr) << "the render was not cancelled";
    // The handler is removed so that the test's later drawing can render normally.
    doc.OnProgress = nullptr;
}

} // namespace

// A red pixel, two transparent green ones and a black one, drawn with the mask after a change
// that renders the frame again.
TEST_P(MaskAfterChange, TransparentPixelsStayTransparent)
{
    const MaskAfterCase& c = GetParam();
    auto doc = Document(4, 1);
    // With the local colours Black, Red, Green and Blue, the pixels "1220" are red, green, green
    // and black, and index 2 is transparent.
    TGIFSubImage* frame = AddFrame(*doc, FrameRecipe{0, 0, 4, 1, "1220", 0, 2}.Local({Black, Red, Green, Blue}));
    // This first drawing builds the bitmap and mask, so every change below acts on a frame that
    // already has both.
    ASSERT_EQ(DrawnRow(*frame, 4, true), "RWWK");

    c.change(*doc, *frame);

    // Each change forces a new render, and the masked drawing must still leave the transparent
    // pixels white.
    EXPECT_EQ(DrawnRow(*frame, 4, true), c.expectedDrawing);
    if (c.expectedMask.empty()) {
        // With no expected mask, a frame passes if it has no transparency or no mask.
        EXPECT_FALSE(frame->HasTransparency() && frame->HasTransparencyMask());
    } else {
        ASSERT_TRUE(frame->HasTransparencyMask());
        EXPECT_EQ(MaskText(*frame->TransparencyMask()), c.expectedMask);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskAfterChange,
    ::testing::Values(
        MaskAfterCase{"rendered_again", [](TGIFImage&, TGIFSubImage& f) { f.FreeFrameBitmap(); }, "0110", "RWWK"},
        MaskAfterCase{"dithering_switched_on",
                      [](TGIFImage& d, TGIFSubImage&) {
                          // This turns display dithering on and clears poDitherOnlyPaletted, yet
                          // the drawing must stay RWWK.
                          d.SetPlaybackOptions((d.PlaybackOptions() | poDitherDisplay) & ~poDitherOnlyPaletted);
                      },
                      "0110", "RWWK"},
        MaskAfterCase{"transparent_colour_edited",
                      [](TGIFImage&, TGIFSubImage& f) { f.LocalTable().SetColorAt(2, RGBColor(1, 2, 3)); }, "0110", "RWWK"},
        MaskAfterCase{"table_sorted", [](TGIFImage&, TGIFSubImage& f) { f.LocalTable().SortByUsage(); }, "0110", "RWWK"},
        MaskAfterCase{"render_cancelled_after_the_mask_was_dropped",
                      [](TGIFImage& d, TGIFSubImage& f) {
                          f.FreeTransparencyMask();
                          f.FreeFrameBitmap();
                          // Both the mask and the bitmap are gone and the next render is
                          // cancelled, so the drawing that follows has to rebuild both.
                          CancelNextRender(d, f);
                      },
                      "0110", "RWWK"},
        MaskAfterCase{"transparent_index_changed",
                      [](TGIFImage&, TGIFSubImage& f) { f.ControlExtension()->SetTransparentColorIndex(1); }, "1000",
                      "WGGK"},
        MaskAfterCase{"transparency_switched_off_and_on",
                      [](TGIFImage&, TGIFSubImage& f) {
                          // With the flag off, the green pixels are drawn in their own colour.
                          f.ControlExtension()->SetTransparentColorFlag(false);
                          EXPECT_EQ(DrawnRow(f, 4, true), "RGGK");
                          f.ControlExtension()->SetTransparentColorIndex(0);
                          // Index 0 (black) becomes transparent instead, so the mask is 0001 and
                          // the drawing is RGGW.
                          f.ControlExtension()->SetTransparentColorFlag(true);
                      },
                      "0001", "RGGW"}),
    [](const ::testing::TestParamInfo<MaskAfterCase>& info) { return std::string(info.param.name); });

TEST(FrameRendering, EditingAGlobalColourRendersTheFramesThatUseItAgain)
{
    auto doc = Document(4, 1);
    TGIFSubImage* global = AddFrame(*doc, {0, 0, 4, 1, "0123"});
    TGIFSubImage* local = AddFrame(*doc, FrameRecipe{0, 0, 4, 1, "0123"}.Local({Black, Red, Green, Blue}));
    ASSERT_EQ(DrawnRow(*global, 4, false), "KRGB");
    ASSERT_EQ(DrawnRow(*local, 4, false), "KRGB");

    // Only the frame without a local table uses the global entry 1, so only that frame turns from
    // red to blue.
    doc->GlobalTable().SetColorAt(1, Blue);

    EXPECT_EQ(DrawnRow(*global, 4, false), "KBGB");
    EXPECT_EQ(DrawnRow(*local, 4, false), "KRGB");
}

TEST(FrameRendering, BlankFrameHasNoBitmap)
{
    auto doc = Document(2, 2);
    // A frame created directly has no size and no pixels, and rendering it gives no bitmap rather
    // than an error.
    auto* frame = new TGIFSubImage(doc.get());
    doc->FrameList().AppendItem(frame);
    EXPECT_EQ(frame->GetFrameBitmap(), nullptr);
}

TEST(FrameRendering, ReportsProgressWhileRendering)
{
    auto doc = Document(1, 70);
    TGIFSubImage* frame = AddFrame(*doc, {0, 0, 1, 70, std::string(70, '1')});
    std::vector<std::pair<TProgressStage, int>> reports;
    // Every report is recorded, and each must come from the frame with the rendering message.
    doc->OnProgress = [&](TObject* sender, TProgressStage stage, uint8_t percent, bool, const TRect&,
                          const std::string& message) {
        EXPECT_EQ(sender, frame);
        EXPECT_EQ(message, "Rendering...");
        reports.emplace_back(stage, percent);
    };
    ASSERT_NE(frame->GetFrameBitmap(), nullptr);
    // The running percentages match rows done * 100 / 70 at 0, 32 and 64 rows (32 * 100 / 70 ≈
    // 45.7 → 46, 64 * 100 / 70 ≈ 91.4 → 91), followed by the end at 100.
    const std::vector<std::pair<TProgressStage, int>> expected{
        {TProgressStage::psStarting, 0}, {TProgressStage::psRunning, 0}, {TProgressStage::psRunning, 46},
        {TProgressStage::psRunning, 91}, {TProgressStage::psEnding, 100}};
    EXPECT_EQ(reports, expected);
}

TEST(FrameRendering, AbortFromTheProgressHandlerLeavesNoBitmapAndNoError)
{
    auto doc = Document(1, 40);
    TGIFSubImage* frame = AddFrame(*doc, {0, 0, 1, 40, std::string(40, '1')});
    int endPercent = -1;
    doc->OnProgress = [&](TObject*, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string&) {
        // Only running reports above 50 % abort, so the render is cut off partway through the 40
        // rows.
        if (stage == TProgressStage::psRunning && percent > 50) {
            throw EAbort();
        }
        if (stage == TProgressStage::psEnding) {
            endPercent = percent;
        }
    };
    EXPECT_EQ(frame->GetFrameBitmap(), nullptr);
    // After an abort the ending stage is still reported, with 0 % instead of 100.
    EXPECT_EQ(endPercent, 0);
}

TEST(FrameRendering, FrameWithoutAnyColourTableFails)
{
    // A plain TGIFImage has no global table and the frame gets no local one, so there are no
    // colours to render with.
    auto doc = std::make_unique<TGIFImage>();
    doc->SetPlaybackOptions(doc->PlaybackOptions() & ~poDitherDisplay);
    TGIFSubImage* frame = AddFrame(*doc, {0, 0, 2, 1, "00"});
    try {
        frame->GetFrameBitmap();
        FAIL() << "rendered without colours";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "No global or local color table defined");
    }
    // FrameBitmap only reads the cache, and after the failure it must still be empty.
    EXPECT_EQ(frame->FrameBitmap(), nullptr);
}

// Display dithering maps every colour onto the 216-colour cube with Floyd-Steinberg diffusion.
class DitheredRendering : public ::testing::Test {
protected:
    std::unique_ptr<TGIFImage> DitheredDocument(int width, int height, std::vector<TColor> colors)
    {
        auto doc = std::make_unique<TGIFImage>();
        doc->SetWidth(width);
        doc->SetHeight(height);
        for (TColor c : colors) {
            doc->GlobalTable().AddColor(c);
        }
        // The options are replaced outright, so poDitherOnlyPaletted and every other bit not
        // listed is off.
        doc->SetPlaybackOptions(poDitherDisplay | poPlayFrames);
        EXPECT_TRUE(doc->UsesDisplayDither());
        return doc;
    }
};

TEST_F(DitheredRendering, CubeColoursMapToTheirCubeIndices)
{
    auto doc = DitheredDocument(4, 1, {RGBColor(0, 0, 0), RGBColor(255, 255, 255), RGBColor(51, 102, 153),
                                       RGBColor(255, 0, 0)});
    TGIFSubImage* frame = AddFrame(*doc, {0, 0, 4, 1, "0123"});
    TBitmap* bitmap = frame->GetFrameBitmap();
    ASSERT_NE(bitmap, nullptr);
    ASSERT_GE(PaletteEntryCount(bitmap->Palette()), 216);
    // Cube index 43 = 36 + 6 + 1, which is level 1 of 5 on each channel, and 255 / 5 = 51, so the
    // entry is (51, 51, 51).
    EXPECT_EQ(bitmap->Palette()->Entry(43), (TPaletteEntry{51, 51, 51, 0}));
    EXPECT_EQ(bitmap->Palette()->Entry(215), (TPaletteEntry{255, 255, 255, 0}));
    // index = r * 36 + g * 6 + b with each level 0..5
    EXPECT_EQ(RowOf(*bitmap, 0), (std::vector<uint8_t>{0, 215, 1 * 36 + 2 * 6 + 3, 5 * 36}));
}

TEST_F(DitheredRendering, ErrorIsDiffusedAlongTheRow)
{
    // Grey 40 lies between cube levels 0 and 51: Floyd-Steinberg alternates the two
    // (40 -> 0, error 40; 40 + 18 = 58 -> 51, error 7; 40 + 3 = 43 -> 0; ...).
    auto doc = DitheredDocument(5, 1, {RGBColor(40, 40, 40)});
    TGIFSubImage* frame = AddFrame(*doc, {0, 0, 5, 1, "00000"});
    TBitmap* bitmap = frame->GetFrameBitmap();
    ASSERT_NE(bitmap, nullptr);
    // Level 1 on red, green and blue is the cube grey with value 51.
    const uint8_t grey51 = 36 + 6 + 1;
    EXPECT_EQ(RowOf(*bitmap, 0), (std::vector<uint8_t>{0, grey51, 0, grey51, 0}));
}

TEST_F(DitheredRendering, TransparentPixelsAreMaskedAndFilled)
{
    // Transparent red: fill index (MulDiv(36, 255, 51) + 0 + 0 + 1) mod 256 = 181.
    auto doc = DitheredDocument(3, 1, {RGBColor(0, 0, 0), RGBColor(255, 0, 0)});
    // Index 1 (red) is transparent, so the middle pixel is both filled and masked.
    TGIFSubImage* frame = AddFrame(*doc, {0, 0, 3, 1, "010", 0, 1});
    TBitmap* bitmap = frame->GetFrameBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(RowOf(*bitmap, 0), (std::vector<uint8_t>{0, 181, 0}));
    ASSERT_NE(frame->TransparencyMask(), nullptr);
    // The dithered render still produces the mask from the frame's own indices.
    EXPECT_EQ(MaskText(*frame->TransparencyMask()), "010");
}

// Drawing a frame: stretched from the logical screen, opaque or through its mask.
TEST(FrameDrawing, ScaleFrameRectMapsTheFrameIntoTheRectangle)
{
    auto doc = Document(10, 20);
    // A 5x10 frame placed at (5, 4) on a 10x20 logical screen.
    TGIFSubImage* frame = AddFrame(*doc, {5, 4, 5, 10, std::string(50, '1')});
    EXPECT_EQ(frame->ScaleFrameRect(Rect(0, 0, 10, 20)), Rect(5, 4, 10, 14));
    // The rectangle is 20x40, twice the screen, so the left edge is 100 + 5 * 2 = 110, the top is
    // 200 + 4 * 2 = 208, the right is 120 and the bottom is 200 + 14 * 2 = 228.
    EXPECT_EQ(frame->ScaleFrameRect(Rect(100, 200, 120, 240)), Rect(110, 208, 120, 228));
    // 5 * 3 / 10 = 1.5 rounds away from zero
    EXPECT_EQ(frame->ScaleFrameRect(Rect(0, 0, 3, 3)), Rect(2, 1, 3, 2));
}

namespace {

struct DrawCase {
    const char* name;
    bool masked;
    const char* expected;  // colours per pixel of the 3x1 target: W white, K black, R red, G green
};

class DrawFrameMasked : public ::testing::TestWithParam<DrawCase> {};

} // namespace

TEST_P(DrawFrameMasked, LeavesTransparentPixelsOnlyWhenMasked)
{
    const DrawCase& c = GetParam();
    auto doc = Document(3, 1);
    // Pixels "120" with index 2 transparent: red, then a transparent green, then black.
    TGIFSubImage* frame = AddFrame(*doc, {0, 0, 3, 1, "120", 0, 2});
    TBitmap target;
    target.SetPixelFormat(TPixelFormat::pf24bit);
    target.SetSize(3, 1);  // white
    // With masked false the transparent pixel is painted in its own green, and with true the white
    // target shows through.
    frame->DrawFrame(target.Canvas(), Rect(0, 0, 3, 1), c.masked);
    std::string seen;
    for (int x = 0; x < 3; ++x) {
        const TColor color = target.PixelColor(x, 0);
        seen += color == clWhite ? 'W' : color == Black ? 'K' : color == Red ? 'R' : color == Green ? 'G' : '?';
    }
    EXPECT_EQ(seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawFrameMasked,
                         ::testing::Values(DrawCase{"masked", true, "RWK"}, DrawCase{"opaque", false, "RGK"}),
                         [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

TEST(FrameDrawing, DrawFrameScaledStretchesEveryPixel)
{
    auto doc = Document(2, 1);
    // A one-pixel red frame at x = 1 on a 2x1 screen, so it fills the right half of the screen.
    TGIFSubImage* frame = AddFrame(*doc, {1, 0, 1, 1, "1"});
    TBitmap target;
    target.SetPixelFormat(TPixelFormat::pf24bit);
    target.SetSize(4, 2);
    // The 4x2 target doubles the screen in both directions, so the frame covers columns 2 and 3 of
    // both rows and columns 0 and 1 stay white.
    frame->DrawFrameScaled(target.Canvas(), Rect(0, 0, 4, 2), false);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(target.PixelColor(0, y), clWhite);
        EXPECT_EQ(target.PixelColor(1, y), clWhite);
        EXPECT_EQ(target.PixelColor(2, y), Red);
        EXPECT_EQ(target.PixelColor(3, y), Red);
    }
}
