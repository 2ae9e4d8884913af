/*
 * Keeps each recorded picture as its packed difference from the picture before. Add diffs against
 * last_, and Store puts the bytes in memory blocks until the budget is spent, then appends them to
 * a spool file named after the process. AddUnchanged only records a time. TReader starts from a
 * black picture and applies the differences forward. One mutex guards all shared state.
 */
#include "platform/RecordingSpool.h"

#include "platform/Exceptions.h"
#include "platform/FrameDifference.h"

#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr const char* kPrefix = "recording-";
constexpr const char* kSuffix = ".spool";

std::string FileNameFor(pid_t process, int serial)
{
    // For example, process 4321 with serial 0 gives "recording-4321-0.spool"; MakerOf reads the
    // 4321 back.
    return kPrefix + std::to_string(process) + "-" + std::to_string(serial) + kSuffix;
}

// The process that made a spool file, from its name; 0 when the name is not one of ours.
pid_t MakerOf(const std::string& name)
{
    const std::string prefix = kPrefix;
    const std::string suffix = kSuffix;
    // The name must be longer than prefix and suffix together. std::stol then reads the digits
    // after the prefix and stops at the "-". A name with no digits there throws and gives 0.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return 0;
    }
    try {
        return static_cast<pid_t>(std::stol(name.substr(prefix.size())));
    } catch (const std::exception&) {
        return 0;
    }
}

bool IsRunning(pid_t process)
{
    // Signal 0 only tests whether the process exists. EPERM (the process of another user) counts
    // as running; only ESRCH counts as gone.
    return kill(process, 0) == 0 || errno != ESRCH;
}

}  // namespace

TRecordingSpool::TRecordingSpool(std::string folder, uint64_t memoryBudget)
    : folder_(folder.empty() ? DefaultFolder() : std::move(folder)), memoryBudget_(memoryBudget)
{
    RemoveStaleFiles(folder_);
}

TRecordingSpool::~TRecordingSpool()
{
    // A file exists only once the memory budget was exceeded.
    if (file_ >= 0) {
        close(file_);
        unlink(path_.c_str());
    }
}

std::string TRecordingSpool::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString() + "/flipvane/recordings";
}

void TRecordingSpool::RemoveStaleFiles(const std::string& folder)
{
    std::error_code error;
    // Any error, such as a missing folder, ends the walk quietly.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const pid_t maker = MakerOf(entry->path().filename().string());
        // Another recording that is still going on keeps its file.
        if (maker > 0 && maker != getpid() && !IsRunning(maker)) {
            std::error_code ignored;
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

void TRecordingSpool::Add(const TScreenPicture& picture, int64_t time)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The first picture fixes the size. last_ starts black, so the first difference is taken from
    // a black picture, which is where TReader starts too.
    if (records_.empty()) {
        width_ = picture.Width;
        height_ = picture.Height;
        last_.assign(picture.Rgb.size(), 0);
    }
    if (picture.Width != width_ || picture.Height != height_ || picture.Rgb.size() != last_.size()) {
        throw EInvalidGraphicOperation("A recorded picture changed its size");
    }
    std::vector<uint8_t> packed;
    PackDifference(last_, picture.Rgb, packed);
    TRecord record;
    record.Time = time;
    record.Changed = true;
    Store(std::move(packed), record);
    // last_ and the count change only after Store returned. When Store throws, the next Add still
    // diffs against the last stored picture.
    last_ = picture.Rgb;
    ++changedCount_;
}

void TRecordingSpool::AddUnchanged(int64_t time)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (records_.empty()) {
        throw EInvalidGraphicOperation("A recording starts with a picture");
    }
    TRecord record;
    record.Time = time;
    // Stores no bytes and does not go through Store; the reader skips such records.
    records_.push_back(record);
}

void TRecordingSpool::Store(std::vector<uint8_t> packed, TRecord& record)
{
    if (broken_) {
        throw EWriteError("The recording's spool file could not be written");
    }
    record.Size = packed.size();
    // Once the file is open, every later record goes to disk, even one that would fit in memory.
    // For example, with a budget of 100, 90 bytes held and 20 packed, 110 > 100 sends the record
    // to disk.
    if (file_ < 0 && memoryBytes_ + packed.size() <= memoryBudget_) {
        record.Offset = memory_.size();
        memoryBytes_ += packed.size();
        memory_.push_back(std::move(packed));
    } else {
        if (file_ < 0) {
            OpenFile();
        }
        record.OnDisk = true;
        // Records lie back to back, each at the file size before its write.
        record.Offset = diskBytes_;
        WriteAll(packed.data(), packed.size());
        diskBytes_ += packed.size();
    }
    records_.push_back(record);
}

void TRecordingSpool::OpenFile()
{
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    // O_EXCL refuses an existing name (EEXIST), so the loop moves to the next serial. Any other
    // error ends it.
    for (int serial = 0; file_ < 0; ++serial) {
        path_ = folder_ + "/" + FileNameFor(getpid(), serial);
        file_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file_ < 0 && errno != EEXIST) {
            // broken_ makes every later Store throw.
            broken_ = true;
            const std::string reason = std::strerror(errno);
            path_.clear();
            throw EFCreateError("Can not create the recording's spool file in \"" + folder_ + "\": " + reason);
        }
    }
}

void TRecordingSpool::WriteAll(const uint8_t* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(file_, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes counts as a failure; retrying it could loop forever.
        if (written <= 0) {
            broken_ = true;
            const std::string reason = written < 0 ? std::strerror(errno) : "nothing written";
            throw EWriteError("Can not write the recording's spool file \"" + path_ + "\": " + reason);
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

int64_t TRecordingSpool::Count() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return static_cast<int64_t>(records_.size());
}

int64_t TRecordingSpool::ChangedCount() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changedCount_;
}

uint64_t TRecordingSpool::MemoryBytes() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The whole last picture is kept in memory as well, so it counts.
    return memoryBytes_ + last_.size();
}

uint64_t TRecordingSpool::DiskBytes() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return diskBytes_;
}

uint64_t TRecordingSpool::MinuteBytes(int width, int height, int rate)
{
    constexpr uint64_t kBytesPerPixel = 3;
    constexpr uint64_t kSecondsPerMinute = 60;
    // For example, 1920 x 1080 x 3 x 10 pictures a second x 60 gives 3,732,480,000 raw bytes,
    // which is 373,248,000 after the division.
    const uint64_t raw = uint64_t(width) * uint64_t(height) * kBytesPerPixel * uint64_t(rate) * kSecondsPerMinute;
    return raw / kAssumedPacking;
}

uint64_t TRecordingSpool::FreeDiskBytes() const
{
    std::filesystem::path folder = folder_;
    std::error_code error;
    // Climbs to the nearest folder that exists; the root is its own parent, which ends the climb.
    while (!folder.empty() && !std::filesystem::exists(folder, error) && folder != folder.parent_path()) {
        folder = folder.parent_path();
    }
    struct statvfs space {};
    if (folder.empty() || statvfs(folder.c_str(), &space) != 0) {
        return 0;
    }
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
    return uint64_t(space.f_bavail) * space.f_frsize;
}

std::string TRecordingSpool::FilePath() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return path_;
}

std::vector<TRecordingSpool::TEntry> TRecordingSpool::Entries() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    std::vector<TEntry> entries;
    entries.reserve(records_.size());
    for (const TRecord& record : records_) {
        entries.push_back({record.Time, record.Changed});
    }
    return entries;
}

void TRecordingSpool::ReadRecord(const TRecord& record, std::vector<uint8_t>& bytes) const
{
    if (!record.OnDisk) {
        bytes = memory_[record.Offset];
        return;
    }
    bytes.resize(record.Size);
    size_t done = 0;
    while (done < record.Size) {
        // pread takes its own offset and leaves the file position that write appends at unchanged.
        const ssize_t got = pread(file_, bytes.data() + done, record.Size - done, static_cast<off_t>(record.Offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            throw EReadError("Can not read the recording's spool file \"" + path_ + "\"");
        }
        done += static_cast<size_t>(got);
    }
}

const TScreenPicture& TRecordingSpool::TReader::PictureAt(int64_t index)
{
    std::unique_lock<std::mutex> lock(spool_.mutex_);
    // Index next_ - 1 is allowed: it returns the picture already built. For example, with next_ =
    // 5, index 4 costs nothing and index 3 throws.
    if (index < next_ - 1 || index >= static_cast<int64_t>(spool_.records_.size())) {
        throw EListError("Recorded picture index out of bounds (" + std::to_string(index) + ")");
    }
    if (next_ == 0) {
        picture_.Width = spool_.width_;
        picture_.Height = spool_.height_;
        picture_.Rgb.assign(spool_.last_.size(), 0);
    }
    for (; next_ <= index; ++next_) {
        const TRecord& record = spool_.records_[static_cast<size_t>(next_)];
        // An unchanged record leaves picture_ as it was.
        if (record.Changed) {
            spool_.ReadRecord(record, record_);
            ApplyDifference(record_.data(), record_.size(), picture_.Rgb);
        }
    }
    return picture_;
}
