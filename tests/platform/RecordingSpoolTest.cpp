/*
 * These tests cover frame differences and the recording spool. PackDifference encodes one picture
 * against the previous one, and ApplyDifference rebuilds it in place from that record or throws
 * EReadError on a damaged one. TRecordingSpool keeps pictures added by Add and AddUnchanged with
 * their times, holding them in memory up to a byte budget and in a file in its folder beyond it. A
 * TReader reads them back by index, and the file must be gone once the spool is destroyed.
 * Constructing a spool removes spool files of processes that no longer run, and a folder it cannot
 * create makes every Add throw EStreamError.
 */
#include "platform/Exceptions.h"
#include "platform/FrameDifference.h"
#include "platform/RecordingSpool.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

TScreenPicture Picture(int width, int height, uint8_t value)
{
    TScreenPicture picture;
    picture.Width = width;
    picture.Height = height;
    // Each of the three bytes of every pixel takes the same value.
    picture.Rgb.assign(size_t(width) * height * 3, value);
    return picture;
}

// A screen-like sequence: a flat background, a block of text-like noise that moves, and a
// picture of pure noise (which neither differences nor deflating can shrink).
std::vector<TScreenPicture> Sequence(int width, int height)
{
    // A fixed seed makes the noise, and so the packed sizes, the same on every run.
    std::mt19937 random(7);
    std::vector<TScreenPicture> pictures;
    TScreenPicture picture = Picture(width, height, 0xE0);
    for (int step = 0; step < 6; ++step) {
        for (int y = 10; y < 20; ++y) {
            // Step s writes a 12×10 block at x from s*5, rows 10 to 19, in colour channel s%3.
            // Since the picture carries over, earlier blocks stay; at 64 pixels wide the last
            // block (x 25 to 36) fits.
            for (int x = step * 5; x < step * 5 + 12; ++x) {
                picture.Rgb[(size_t(y) * width + x) * 3 + step % 3] = static_cast<uint8_t>(random());
            }
        }
        pictures.push_back(picture);
    }
    // The seventh picture is all noise, and the eighth is all black.
    for (uint8_t& byte : picture.Rgb) {
        byte = static_cast<uint8_t>(random());
    }
    pictures.push_back(picture);
    pictures.push_back(Picture(width, height, 0));
    return pictures;
}

TEST(FrameDifferenceTest, PicturesComeBackExactlyAndStillScreensPackSmall)
{
    const std::vector<TScreenPicture> pictures = Sequence(64, 48);
    // Both the rebuilt picture and the reference start black. ApplyDifference must turn shown into
    // each picture in turn.
    std::vector<uint8_t> shown(pictures[0].Rgb.size(), 0);
    std::vector<uint8_t> previous(shown.size(), 0);
    for (size_t i = 0; i < pictures.size(); ++i) {
        std::vector<uint8_t> packed;
        PackDifference(previous, pictures[i].Rgb, packed);
        ApplyDifference(packed.data(), packed.size(), shown);
        ASSERT_EQ(shown, pictures[i].Rgb) << "picture " << i;
        // Picture 0 differs from black everywhere, and pictures 6 and 7 change whole screens, so
        // only pictures 1 to 5 are bounded, at 2*12*10*3=720 bytes.
        if (i > 0 && i < 6) {
            // A small change of a still screen costs about the bytes of the pixels that changed
            // (a tenth of the picture's), not the picture.
            EXPECT_LT(packed.size(), 2u * 12 * 10 * 3) << "picture " << i;
        }
        previous = pictures[i].Rgb;
    }
    std::vector<uint8_t> same;
    // Two equal pictures must pack to under 8 bytes.
    PackDifference(previous, previous, same);
    EXPECT_LT(same.size(), 8u);
}

TEST(FrameDifferenceTest, DamagedRecordsAreRefused)
{
    std::vector<uint8_t> picture(300, 1);
    // Each of these byte strings must throw EReadError against a 300-byte picture (100 pixels)
    // rather than be applied.
    const std::vector<std::vector<uint8_t>> damaged = {
        {}, {7}, {0, 0xFF}, {0, 10, 200, 1}, {1, 1, 2, 3},
    };
    for (const std::vector<uint8_t>& record : damaged) {
        EXPECT_THROW(ApplyDifference(record.data(), record.size(), picture), EReadError) << record.size();
    }
}

// Reads back every entry of the spool.
std::vector<TScreenPicture> ReadAll(const TRecordingSpool& spool)
{
    TRecordingSpool::TReader reader(spool);
    std::vector<TScreenPicture> pictures;
    // Indices run from 0 to Count()-1 through one reader.
    for (int64_t i = 0; i < spool.Count(); ++i) {
        pictures.push_back(reader.PictureAt(i));
    }
    return pictures;
}

TEST(RecordingSpoolTest, PicturesComeBackInOrderFromMemoryAndDiskAndTheFileGoesAtTheEnd)
{
    TempDir folder;
    const std::vector<TScreenPicture> pictures = Sequence(64, 48);
    // All in memory; the first few in memory and the rest on disk; all on disk.
    for (const uint64_t budget : {uint64_t(1) << 30, uint64_t(600), uint64_t(0)}) {
        // The 1 GiB budget holds everything in memory, so FilePath() is empty. A 600-byte budget
        // spills to disk after the first pictures, and a budget of 0 sends all to disk.
        std::string path;
        {
            TRecordingSpool spool(folder.Path() + "/spool", budget);
            int64_t time = 0;
            for (const TScreenPicture& picture : pictures) {
                // Changed entries come at 1000, 2500, 4000 and so on, each followed by an
                // unchanged entry 500 later. For example, entry 3 is at 2000+500+500=3000.
                spool.Add(picture, time += 1000);
                spool.AddUnchanged(time += 500);
            }
            ASSERT_EQ(spool.Count(), int64_t(pictures.size() * 2));
            EXPECT_EQ(spool.ChangedCount(), int64_t(pictures.size()));
            path = spool.FilePath();
            EXPECT_EQ(path.empty(), budget == uint64_t(1) << 30) << budget;
            const std::vector<TScreenPicture> read = ReadAll(spool);
            const std::vector<TRecordingSpool::TEntry> entries = spool.Entries();
            for (size_t i = 0; i < read.size(); ++i) {
                // An unchanged entry reads back as the picture added before it, entry i as picture
                // i/2.
                ASSERT_EQ(read[i].Rgb, pictures[i / 2].Rgb) << "budget " << budget << ", entry " << i;
                EXPECT_EQ(entries[i].Changed, i % 2 == 0);
                EXPECT_EQ(entries[i].Time, int64_t(1000 * (i / 2 + 1) + 500 * (i / 2) + (i % 2) * 500));
            }
        }
        // The spool left its scope at the brace above, so its file must be deleted.
        if (!path.empty()) {
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
        }
    }
}

TEST(RecordingSpoolTest, TheFreeSpaceIsThatOfTheFolderItWillMake)
{
    TempDir folder;
    // The folder does not exist yet. Its free space must still be measured on the file system
    // where it will be made.
    const TRecordingSpool spool(folder.File("not/yet/there"), 0);
    const std::filesystem::space_info space = std::filesystem::space(folder.Path());
    EXPECT_GT(spool.FreeDiskBytes(), 0u);
    // Whatever else is written meanwhile, within a few megabytes.
    EXPECT_NEAR(double(spool.FreeDiskBytes()), double(space.available), 64.0 * (1 << 20));
}

TEST(RecordingSpoolTest, FilesLeftByEndedProgramsAreRemovedAndThoseOfRunningOnesKept)
{
    TempDir folder;
    // A process id no process has: the highest the kernel hands out is below it.
    const std::string ended = folder.File("recording-2147483646-0.spool");
    // The parent of the test process is running, so its file must stay. The names follow
    // recording-<process id>-<n>.spool.
    const std::string running = folder.File("recording-" + std::to_string(getppid()) + "-0.spool");
    const std::string other = folder.File("notes.txt");
    for (const std::string& name : {ended, running, other}) {
        std::ofstream(name) << "x";
    }
    // Merely constructing the spool on the folder does the cleanup. notes.txt does not match the
    // name pattern and stays.
    TRecordingSpool spool(folder.Path(), 0);
    EXPECT_FALSE(std::filesystem::exists(ended));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST(RecordingSpoolTest, AFolderThatCannotHoldTheFileFailsTheAddAndEveryLaterOne)
{
    TempDir folder;
    // A file where the folder should be.
    std::ofstream(folder.File("blocked")) << "x";
    // A regular file stands at the spool's folder path, so no spool file can be made. The second
    // Add must fail again rather than succeed.
    TRecordingSpool spool(folder.File("blocked"), 0);
    EXPECT_THROW(spool.Add(Picture(8, 8, 1), 0), EStreamError);
    EXPECT_THROW(spool.Add(Picture(8, 8, 2), 1), EStreamError);
}

}  // namespace
