/*
 * Exercises the colour table that a document or a frame owns: capacity growth, the bit depth a
 * count needs, the 256-entry limit, lookups with and without the sorted flag, out-of-range reads,
 * writing and reading raw RGB bytes, conversions to and from palettes and quads, and sorting
 * entries by use. Each test builds a fresh TGIFImage and works on its global table or on a frame's
 * local one. Errors are checked by the message GifErrorOf returns, and warnings through a
 * WarningLog attached to the image. The sort fixture builds a one-row frame whose pixels are the
 * given indices, so use counts can be read straight off the pixel list.
 */
#include "GifTestHelpers.h"

#include "platform/Stream.h"

namespace {

TEST(ColorMap, ReserveEntriesRoundsCapacity)
{
    TGIFImage image;
    TGIFColorMap& table = image.GlobalTable();
    table.ReserveEntries(16);
    EXPECT_EQ(table.EntryCapacity(), 16);
    // 17 is one past a power of two, so the capacity doubles to 32 rather than growing by one.
    table.ReserveEntries(17);
    EXPECT_EQ(table.EntryCapacity(), 32);
    table.ReserveEntries(20);  // below the capacity: nothing
    EXPECT_EQ(table.EntryCapacity(), 32);
    // 250 rounds up to 256, the largest table a GIF can hold.
    table.ReserveEntries(250);
    EXPECT_EQ(table.EntryCapacity(), 256);
}

TEST(ColorMap, TableBitsFollowsCount)
{
    TGIFImage image;
    TGIFColorMap& table = image.GlobalTable();
    // Pairs of colour count and expected bits: the smallest n with 2^n at least the count, except
    // that one colour still takes one bit and none takes zero; for example 5 colours need 3 bits
    // because 4 < 5 <= 8, and 129 need 8.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {129, 8}, {256, 8}};
    for (const auto& [count, bits] : expected) {
        // Cleared between cases, so each count starts from an empty table.
        table.ClearTable();
        for (int i = 0; i < count; ++i) {
            table.AddColor(RGBColor(static_cast<uint8_t>(i), 0, 0));
        }
        EXPECT_EQ(table.TableBits(), bits) << count << " colours";
    }
}

TEST(ColorMap, AddColorOverflowsAfter256)
{
    TGIFImage image;
    TGIFColorMap& table = image.GlobalTable();
    // 255 entries first, so the next add lands on the last slot, index 255.
    for (int i = 0; i < 255; ++i) {
        table.AddColor(RGBColor(static_cast<uint8_t>(i), 1, 2));
    }
    EXPECT_EQ(table.AddColor(clWhite), 255);
    // The 257th add throws, and the table must be left as it was: 256 entries with white last.
    EXPECT_EQ(GifErrorOf([&] { table.AddColor(clBlack); }), "Color table overflow");
    EXPECT_EQ(table.EntryCount(), 256);
    EXPECT_EQ(table.ColorAt(255), clWhite);
}

TEST(ColorMap, FindColorPrefersLastUnsortedFirstSorted)
{
    TGIFImage image;
    TGIFColorMap& table = image.GlobalTable();
    // Lime is added twice, at 2 and at 5, to show which duplicate each search mode finds.
    AddColors(table, {clBlack, clRed, clLime, clBlue, clWhite, clLime});
    // Unsorted, the search returns the later duplicate, index 5.
    EXPECT_EQ(table.FindColor(clLime), 5);
    // Only the flag changes and no entry moves; a sorted search then returns the first match,
    // index 2.
    table.SetIsSorted(true);
    EXPECT_EQ(table.FindColor(clLime), 2);
    EXPECT_EQ(table.FindColor(clGray), -1);
    // An existing colour returns its index (blue at 3) without adding anything; a new one is
    // appended as the seventh entry, index 6.
    EXPECT_EQ(table.AddUniqueColor(clBlue), 3);
    EXPECT_EQ(table.AddUniqueColor(clGray), 6);
    EXPECT_FALSE(table.IsSorted()) << "adding a colour ends the sorted order";
}

TEST(ColorMap, ColorAtOutOfRangeWarnsAndFallsBack)
{
    TGIFImage image;
    WarningLog log;
    log.Attach(image);
    TGIFColorMap& table = image.GlobalTable();
    // Reading from an empty table is an error, not a warning.
    EXPECT_EQ(GifErrorOf([&] { table.ColorAt(0); }), "Color table is empty");
    AddColors(table, {clRed, clBlue});
    // An index outside 0..count-1 reads back entry 0 and logs a warning instead of throwing.
    EXPECT_EQ(table.ColorAt(300), clRed);
    EXPECT_EQ(table.ColorAt(-1), clRed);
    // Three warnings are expected in all; entry 1 must name the bad index, point back at the table
    // as its sender and carry severity 1.
    ASSERT_EQ(log.Entries.size(), 3u);
    EXPECT_EQ(log.Entries[1].Message, "Invalid color index");
    EXPECT_EQ(log.Entries[1].Sender, &table);
    EXPECT_EQ(log.Entries[1].Severity, 1);
}

TEST(ColorMap, DeleteAndSetColorCheckIndex)
{
    TGIFImage image;
    TGIFColorMap& table = image.GlobalTable();
    AddColors(table, {clRed, clLime, clBlue});
    table.SetIsSorted(true);
    // Replacing an entry in place keeps the sorted flag, while DeleteColor below shifts later
    // entries down and clears it.
    table.SetColorAt(1, clWhite);
    EXPECT_TRUE(table.IsSorted());
    EXPECT_EQ(table.ColorAt(1), clWhite);
    // Index 3 equals the count, one past the last entry, so both the write and the delete refuse
    // it.
    EXPECT_EQ(GifErrorOf([&] { table.SetColorAt(3, clBlack); }), "Invalid color index");
    EXPECT_EQ(GifErrorOf([&] { table.DeleteColor(3); }), "Invalid color index");
    table.DeleteColor(0);
    EXPECT_EQ(table.EntryCount(), 2);
    EXPECT_EQ(table.ColorAt(0), clWhite);
    EXPECT_EQ(table.ColorAt(1), clBlue);
    EXPECT_FALSE(table.IsSorted());
}

TEST(ColorMap, WriteTablePadsToPowerOfTwoWithBlack)
{
    TGIFImage image;
    TGIFColorMap& table = image.GlobalTable();
    TMemoryStream empty;
    // An empty table writes no bytes at all, not even padding.
    table.WriteTable(empty);
    EXPECT_EQ(empty.Size(), 0);

    // Three colours need two bits, so four RGB triples are written and the missing fourth is
    // padded with black zeros: 12 bytes.
    AddColors(table, {RGBColor(1, 2, 3), RGBColor(4, 5, 6), RGBColor(7, 8, 9)});
    TMemoryStream stream;
    table.WriteTable(stream);
    EXPECT_EQ(stream.Bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}));
}

TEST(ColorMap, ReadTableNeedsAllBytes)
{
    TGIFImage image;
    TGIFColorMap& table = image.GlobalTable();
    // Seven bytes hold two whole RGB triples and one stray byte.
    const uint8_t bytes[] = {10, 20, 30, 40, 50, 60, 70};
    TReadOnlyMemoryStream shortStream(bytes, sizeof bytes);
    // Four entries need 12 bytes; with only 7 available the read fails.
    EXPECT_EQ(GifErrorOf([&] { table.ReadTable(shortStream, 4); }), "Premature end of data");
    TReadOnlyMemoryStream stream(bytes, sizeof bytes);
    // Two entries take six bytes, the second triple being 40, 50, 60; the trailing 70 stays
    // unread.
    table.ReadTable(stream, 2);
    EXPECT_EQ(table.EntryCount(), 2);
    EXPECT_EQ(table.ColorAt(1), RGBColor(40, 50, 60));
    EXPECT_FALSE(table.IsSorted());
}

TEST(ColorMap, PaletteConversions)
{
    TGIFImage image;
    TGIFColorMap& table = image.GlobalTable();
    // An empty table yields no palette handle.
    EXPECT_EQ(table.MakePaletteHandle(), nullptr);
    AddColors(table, {RGBColor(1, 2, 3), RGBColor(250, 251, 252)});
    HPALETTE palette = table.MakePaletteHandle();
    ASSERT_EQ(PaletteEntryCount(palette), 2);
    EXPECT_EQ(palette->Entry(1), (TPaletteEntry{250, 251, 252, PC_NOCOLLAPSE}));

    TGIFSubImage frame(&image);
    // The local table is filled from the palette built above, keeping the entries in order.
    frame.LocalTable().TakePaletteEntries(palette);
    EXPECT_EQ(frame.LocalTable().EntryCount(), 2);
    EXPECT_EQ(frame.LocalTable().ColorAt(0), RGBColor(1, 2, 3));

    const uint8_t quads[] = {3, 2, 1, 0, 30, 20, 10, 0};  // blue, green, red, reserved
    // Four bytes per colour in blue, green, red order with the fourth skipped, so the second quad
    // 30, 20, 10 becomes RGB 10, 20, 30.
    frame.LocalTable().TakeQuads(quads, 2);
    EXPECT_EQ(frame.LocalTable().ColorAt(1), RGBColor(10, 20, 30));
}

TEST(ColorMap, AssignCopiesEntriesAndSortFlag)
{
    TGIFImage image;
    AddColors(image.GlobalTable(), {clRed, clLime, clBlue});
    image.GlobalTable().SetIsSorted(true);
    TGIFSubImage frame(&image);
    // Assigning from another table copies its entries and its sorted flag.
    frame.LocalTable().Assign(&image.GlobalTable());
    EXPECT_EQ(frame.LocalTable().EntryCount(), 3);
    EXPECT_TRUE(frame.LocalTable().IsSorted());
    EXPECT_EQ(frame.LocalTable().ColorAt(2), clBlue);
    // Assigning from an object that is not a colour table throws EConvertError.
    EXPECT_THROW(frame.LocalTable().Assign(&image), EConvertError);
}

// --- sorting by use ---------------------------------------------------------------------

struct SortFixture : ::testing::Test {
    TGIFImage image;
    TGIFSubImage* frame = nullptr;

    // The frame is one pixel tall and as wide as the pixel list, so each pixel value is a table
    // index and its occurrences are its use count.
    void MakeFrame(const std::vector<TColor>& colors, const std::vector<uint8_t>& pixels)
    {
        frame = AddFrame(image, 0, 0, static_cast<int>(pixels.size()), 1, pixels);
        AddColors(frame->LocalTable(), colors);
    }
    // Copies the frame's pixels out so remapped indices can be compared as a whole.
    std::vector<uint8_t> Pixels() const
    {
        return std::vector<uint8_t>(frame->PixelBuffer(), frame->PixelBuffer() + frame->PixelBufferSize());
    }
};

TEST_F(SortFixture, EqualUseKeepsQuicksortOrderAndDropsUnused)
{
    // Use counts: index 0 once, 1 and 2 three times each, 3 never.
    MakeFrame({clRed, clLime, clBlue, clWhite}, {0, 1, 1, 1, 2, 2, 2});
    auto* control = new TGIFGraphicControlExtension(frame);
    frame->ExtensionItems().AppendItem(control);
    control->SetTransparentColorFlag(true);
    // Transparent index 0 points at red, so it must follow red when red moves.
    control->SetTransparentColorIndex(0);

    EXPECT_TRUE(frame->LocalTable().SortByUsage());
    EXPECT_TRUE(frame->LocalTable().IsSorted());
    // The two equally used colours come out with the later one first.
    ASSERT_EQ(frame->LocalTable().EntryCount(), 3);
    EXPECT_EQ(frame->LocalTable().ColorAt(0), clBlue);
    EXPECT_EQ(frame->LocalTable().ColorAt(1), clLime);
    EXPECT_EQ(frame->LocalTable().ColorAt(2), clRed);
    // With blue now at 0, lime at 1 and red at 2, pixel 0 becomes 2 and pixel 2 becomes 0; the
    // transparent index follows red to 2.
    EXPECT_EQ(Pixels(), (std::vector<uint8_t>{2, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(control->TransparentColorIndex(), 2);
}

TEST_F(SortFixture, AlreadyOrderedTableKeepsUnusedEntry)
{
    // Counts 3, 2 and 0 are already descending: nothing moves, unused blue stays, and the call
    // still reports true and marks the table sorted.
    MakeFrame({clRed, clLime, clBlue}, {0, 0, 0, 1, 1});
    EXPECT_TRUE(frame->LocalTable().SortByUsage());
    EXPECT_EQ(frame->LocalTable().EntryCount(), 3);
    EXPECT_EQ(frame->LocalTable().ColorAt(2), clBlue);
    EXPECT_TRUE(frame->LocalTable().IsSorted());
    EXPECT_EQ(Pixels(), (std::vector<uint8_t>{0, 0, 0, 1, 1}));
}

TEST_F(SortFixture, TwoUnusedEntriesAreSwappedAndDropped)
{
    // The quicksort exchanges the two equal zero counts, so the table counts as reordered.
    MakeFrame({clRed, clLime, clBlue, clWhite}, {0, 0, 0, 1, 1});
    EXPECT_TRUE(frame->LocalTable().SortByUsage());
    // Once the order has changed, both zero-use entries at the end are removed, leaving red and
    // lime.
    EXPECT_EQ(frame->LocalTable().EntryCount(), 2);
    EXPECT_EQ(frame->LocalTable().ColorAt(0), clRed);
    EXPECT_EQ(frame->LocalTable().ColorAt(1), clLime);
}

TEST_F(SortFixture, SingleColourIsNotSorted)
{
    // A single colour has nothing to sort, so the call reports false and the flag stays clear.
    MakeFrame({clRed}, {0, 0});
    EXPECT_FALSE(frame->LocalTable().SortByUsage());
    EXPECT_FALSE(frame->LocalTable().IsSorted());
}

TEST_F(SortFixture, GlobalTableCountsEveryFrameOnIt)
{
    AddColors(image.GlobalTable(), {clRed, clLime, clBlue});
    // With no frames nothing is counted, so nothing is reordered.
    EXPECT_FALSE(image.GlobalTable().SortByUsage()) << "no frames";
    AddFrame(image, 0, 0, 2, 1, {2, 2});
    AddFrame(image, 0, 0, 2, 1, {1, 2});
    TGIFSubImage* own = AddFrame(image, 0, 0, 3, 1, {0, 0, 0});
    AddColors(own->LocalTable(), {clWhite});

    // Only frames on the global table count: blue 3, lime 1, red 0, so blue moves first and red is
    // dropped; the frame with its own table adds nothing and keeps its pixels.
    EXPECT_TRUE(image.GlobalTable().SortByUsage());
    EXPECT_EQ(image.GlobalTable().EntryCount(), 2);
    EXPECT_EQ(image.GlobalTable().ColorAt(0), clBlue);
    EXPECT_EQ(image.GlobalTable().ColorAt(1), clLime);
    EXPECT_EQ(image.FrameList().FrameAt(0)->PixelAt(0, 0), 0);
    EXPECT_EQ(image.FrameList().FrameAt(1)->PixelAt(0, 0), 1);
    EXPECT_EQ(own->PixelAt(0, 0), 0) << "a frame with its own table is left alone";
}

}  // namespace
