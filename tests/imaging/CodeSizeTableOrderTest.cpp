// The global table ordered so that frames drawn in few colours code at narrow widths: what every
// frame shows stays, the file shrinks, and tables no order can help stay as they were.

#include "gif/LZWCodeSize.h"
#include "imaging/CodeSizeTableOrder.h"
#include "imaging/QualityTolerance.h"
#include "platform/Stream.h"
#include "tests/imaging/OptimizeFixtures.h"
#include "tests/imaging/PlayedScreens.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace optfix;

constexpr int kColours = 200;
constexpr int kBigSide = 128;
constexpr int kSmallFrames = 4;

// A first frame of 128 × 128 pixels in 199 of the 200 colours (over 80 pixels each), then small frames that
// redraw a corner, `side` pixels square, in `smallColours` colours from the end of the table (a few pixels each, so the
// table sorted by use puts them last), over a transparent index from the end too.
std::unique_ptr<TGIFImage> ScreenWithSmallChanges(int smallColours, int side)
{
    std::vector<TColor> colours;
    for (int c = 0; c < kColours; ++c) {
        colours.push_back(RGBColor(static_cast<uint8_t>(c), static_cast<uint8_t>(255 - c), static_cast<uint8_t>(c * 7)));
    }
    const int transparent = kColours - 1;
    std::vector<FrameRecipe> recipes{Frame(0, 0, kBigSide, kBigSide, std::string(kBigSide * kBigSide, '0'), 1, -1, 10)};
    for (int f = 0; f < kSmallFrames; ++f) {
        recipes.push_back(Frame(f, f, side, side, std::string(static_cast<size_t>(side * side), '0'), 1, transparent, 10));
    }
    std::unique_ptr<TGIFImage> doc = Document(kBigSide, kBigSide, colours, recipes);
    uint8_t* big = doc->FrameList().FrameAt(0)->WritablePixelBuffer();
    for (int i = 0; i < kBigSide * kBigSide; ++i) {
        big[i] = static_cast<uint8_t>((i * 7) % (kColours - 1));
    }
    for (int f = 1; f <= kSmallFrames; ++f) {
        uint8_t* small = doc->FrameList().FrameAt(f)->WritablePixelBuffer();
        for (int i = 0; i < side * side; ++i) {
            small[i] = i % 3 == 0 ? static_cast<uint8_t>(transparent)
                                  : static_cast<uint8_t>(kColours - 2 - (i + f) % smallColours);
        }
    }
    return doc;
}

size_t SavedSize(TGIFImage& doc)
{
    TMemoryStream stream;
    doc.SaveToStream(stream);
    return static_cast<size_t>(stream.Size());
}

std::vector<TGIFColor> TableOf(TGIFImage& doc)
{
    const TGIFColorMap& table = doc.GlobalTable();
    return std::vector<TGIFColor>(table.Entries(), table.Entries() + table.EntryCount());
}

TEST(CodeSizeTableOrder, SmallFramesFindTheirColoursFirstAndShowTheSame)
{
    const struct {
        const char* Name;
        int SmallColours;
        int Side;
        int Quality;     // of the lossy pass to follow
        bool Reordered;  // else the table stays as it was
    } cases[] = {
        {"four colours", 4, 6, TQualityTolerance::LosslessQuality, true},
        {"twenty colours", 20, 6, TQualityTolerance::LosslessQuality, true},
        // Every frame shows more colours than half the table holds: it reaches past the half
        // whatever the order, and nothing is gained.
        {"more colours than half the table", 190, 16, TQualityTolerance::LosslessQuality, false},
        // The lossy coder would find worse strings in another order than by use.
        {"a lossy pass to follow", 4, 6, 90, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TGIFImage> doc = ScreenWithSmallChanges(c.SmallColours, c.Side);
        doc->OptimizeFrames(ofSortTables);
        const std::vector<played::Screen> before = played::Timeline(*doc);
        const std::vector<TGIFColor> table = TableOf(*doc);
        const size_t size = SavedSize(*doc);

        OrderGlobalTableForCodeSizes(*doc, c.Quality);

        EXPECT_EQ(played::CompareTimelines(before, played::Timeline(*doc), doc->Width()), "");
        if (!c.Reordered) {
            EXPECT_EQ(TableOf(*doc), table);
            EXPECT_EQ(SavedSize(*doc), size);
            continue;
        }
        EXPECT_LT(SavedSize(*doc), size);
        for (int f = 1; f <= kSmallFrames; ++f) {
            const TGIFSubImage& frame = *doc->FrameList().FrameAt(f);
            // Its colours and the transparent index, each among the first entries.
            EXPECT_LE(SmallestCodeSize(frame.PixelBuffer(), frame.PixelBufferSize()), CodeSizeFor(c.SmallColours))
                << "frame " << f;
        }
    }
}

}  // namespace
