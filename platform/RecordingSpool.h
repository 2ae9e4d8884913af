#pragma once

#include "platform/ScreenCapture.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The pictures of a recording while it goes on, each kept as its difference from the one before
// (FrameDifference.h): in memory up to a budget, then in a spool file in a folder of the cache.
// The file is removed when the spool goes; one left behind by a program that ended without
// removing it (a crash, a kill) is removed by the next spool opened in the same folder.
//
// Pictures are added by the recording thread and may be counted from another while it does;
// reading them back happens once the recording has stopped.
class TRecordingSpool {
public:
    // What a still recording keeps in memory before it spills to disk.
    static constexpr uint64_t kDefaultMemoryBudget = uint64_t(96) << 20;
    // What pictures are assumed to pack into: a tenth of their raw size, as they do for a screen
    // with the activity of typical recordings (a terminal, an editor, a browser being used). A still
    // screen takes far less; a film playing full screen takes more.
    static constexpr uint64_t kAssumedPacking = 10;

    // The disk space a minute of recording a width x height area at rate pictures a second is
    // expected to take, so that a recording can be refused before it starts rather than fail
    // part-way.
    static uint64_t MinuteBytes(int width, int height, int rate);

    // Removes the spool files that programs which have ended left in the folder (a crash, a kill);
    // those of recordings still going on stay. Called when a spool opens, and by the editor at
    // its start, so that a crashed recording never keeps its disk space for long.
    static void RemoveStaleFiles(const std::string& folder = DefaultFolder());

    // folder: where the spool file goes, made when needed ("" for DefaultFolder()).
    explicit TRecordingSpool(std::string folder = "", uint64_t memoryBudget = kDefaultMemoryBudget);
    ~TRecordingSpool();
    TRecordingSpool(const TRecordingSpool&) = delete;
    TRecordingSpool& operator=(const TRecordingSpool&) = delete;

    // The cache's folder for spool files: $XDG_CACHE_HOME/flipvane/recordings (~/.cache/...).
    static std::string DefaultFolder();

    // A picture taken `time` microseconds into the recording; all pictures have the first one's
    // size. Throws EWriteError when the spool file cannot be written (a full disk), after which
    // the spool takes nothing more.
    void Add(const TScreenPicture& picture, int64_t time);
    // The same picture as before, still shown at `time`.
    void AddUnchanged(int64_t time);

    int64_t Count() const;
    // How many of them show a change from the one before (the first one counts).
    int64_t ChangedCount() const;
    uint64_t MemoryBytes() const;
    uint64_t DiskBytes() const;
    // The space left for the spool file: on the file system of its folder, or of the nearest
    // folder above it that is there; 0 when the system does not say. A recorder can tell before
    // it starts whether a minute of pictures would fit.
    uint64_t FreeDiskBytes() const;
    // The spool file's name once there is one, "" before.
    std::string FilePath() const;
    int Width() const { return width_; }
    int Height() const { return height_; }

    // One picture read back.
    struct TEntry {
        int64_t Time = 0;
        bool Changed = false;
    };
    std::vector<TEntry> Entries() const;

    // Reads the pictures back in order, each whole.
    class TReader {
    public:
        explicit TReader(const TRecordingSpool& spool) : spool_(spool) {}
        // Picture `index` of the spool; indices only go forward (skipping is allowed).
        const TScreenPicture& PictureAt(int64_t index);

    private:
        const TRecordingSpool& spool_;
        int64_t next_ = 0;
        TScreenPicture picture_;
        std::vector<uint8_t> record_;
    };

private:
    struct TRecord {
        int64_t Time = 0;
        bool Changed = false;
        bool OnDisk = false;
        uint64_t Offset = 0;  // in the file, or the index of its memory block
        uint64_t Size = 0;
    };
    void Store(std::vector<uint8_t> packed, TRecord& record);
    void OpenFile();
    void WriteAll(const uint8_t* bytes, size_t size);
    void ReadRecord(const TRecord& record, std::vector<uint8_t>& bytes) const;

    mutable std::mutex mutex_;
    std::string folder_;
    uint64_t memoryBudget_;
    std::vector<TRecord> records_;
    std::vector<std::vector<uint8_t>> memory_;
    uint64_t memoryBytes_ = 0;
    uint64_t diskBytes_ = 0;
    int64_t changedCount_ = 0;
    std::string path_;
    int file_ = -1;
    bool broken_ = false;
    int width_ = 0;
    int height_ = 0;
    // The last picture added, whole: the next one is stored as its difference from it.
    std::vector<uint8_t> last_;
};
