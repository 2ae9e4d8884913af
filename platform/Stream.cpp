/*
 * Gives every stream Size, all-or-error transfers and copying, built on the three calls each kind
 * provides: Read, Write and Seek. TMemoryStream keeps its bytes in a vector that grows as it is
 * written. TReadOnlyMemoryStream reads bytes it does not own. TFileStream wraps a C FILE and opens
 * only regular files. In all three, Seek clamps a position below zero to zero. Saving a memory
 * stream to a file goes through ReplaceFileContents rather than through TFileStream.
 */
#include "platform/Stream.h"

#include "platform/Exceptions.h"
#include "platform/ReplaceFileContents.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

int64_t TStream::Size()
{
    // Size is found by seeking to the end and back: at position 10 in a 100-byte stream it returns
    // 100 and leaves the position at 10.
    const int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t)
{
    // The base stream cannot be resized; TMemoryStream overrides this.
    throw EStreamError("Stream size cannot be changed");
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A count of 0 succeeds without calling Read at all; any other count must come back whole.
    if (count != 0 && Read(buffer, count) != count) {
        throw EReadError("Stream read error");
    }
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count) {
        throw EWriteError("Stream write error");
    }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // A count of 0 means the whole source: its position is reset first, so bytes before the
    // current position are copied too.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // The buffer is at most 64 KiB, and only as large as the copy needs: 200 000 bytes go over as
    // 65536, 65536, 65536 and 3392.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 65536)));
    int64_t left = count;
    while (left > 0) {
        const int64_t chunk = std::min<int64_t>(left, static_cast<int64_t>(buffer.size()));
        // A short chunk raises EReadError or EWriteError and ends the copy; chunks already written
        // stay in this stream.
        source.ReadBuffer(buffer.data(), chunk);
        WriteBuffer(buffer.data(), chunk);
        left -= chunk;
    }
    return count;
}

// --- TMemoryStream -------------------------------------------------------------------------

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // Reading at or past the end gives 0, which is how a short read shows.
    if (count <= 0 || position_ >= Size()) {
        return 0;
    }
    // n is clipped to the bytes left: asking for 50 at position 90 of 100 gives 10.
    const int64_t n = std::min(count, Size() - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) {
        return 0;
    }
    const int64_t end = position_ + count;
    // Writing past the end grows the vector, and resize zeroes the gap: in a 10-byte stream at
    // position 20, writing 5 bytes gives 25 bytes, with bytes 10 to 19 zero.
    if (end > Size()) {
        data_.resize(static_cast<size_t>(end));
    }
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) {
        base = position_;
    } else if (origin == TSeekOrigin::soEnd) {
        base = Size();
    }
    // Seeking before the start is clamped rather than left to wrap; past the end is allowed and
    // a later Write fills the gap with zeroes.
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}

void TMemoryStream::SetSize(int64_t size)
{
    // A negative size empties the stream, and the position is pulled back within the new size.
    data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
    position_ = std::min(position_, Size());
}

void TMemoryStream::Clear()
{
    data_.clear();
    // shrink_to_fit also gives the memory back, not only the size.
    data_.shrink_to_fit();
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    // The whole source is loaded from its start, wherever its position was; a negative size, as
    // ftello's failure value gives, is refused before resizing.
    source.SetPosition(0);
    const int64_t size = source.Size();
    if (size < 0) {
        throw EReadError("Stream read error");
    }
    data_.resize(static_cast<size_t>(size));
    source.ReadBuffer(data_.data(), size);
    // The position is reset only once ReadBuffer has succeeded.
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, TFileMode::fmOpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& target)
{
    // All the contents are written, wherever position_ is.
    target.WriteBuffer(data_.data(), Size());
}

void TMemoryStream::SaveToFile(const std::string& fileName)
{
    // The whole vector is saved, whatever the position.
    ReplaceFileContents(fileName, data_.data(), data_.size());
}

// --- TReadOnlyMemoryStream ------------------------------------------------------------------

TReadOnlyMemoryStream::TReadOnlyMemoryStream(const void* data, int64_t size)
    : data_(static_cast<const uint8_t*>(data)), size_(size)
{
}

int64_t TReadOnlyMemoryStream::Read(void* buffer, int64_t count)
{
    // Same rules as TMemoryStream::Read, over bytes this stream does not own.
    if (count <= 0 || position_ >= size_) {
        return 0;
    }
    const int64_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TReadOnlyMemoryStream::Write(const void*, int64_t)
{
    // Every call throws; WriteBuffer with a count of 0 never calls Write, and so succeeds.
    throw EWriteError("Stream write error");
}

int64_t TReadOnlyMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) {
        base = position_;
    } else if (origin == TSeekOrigin::soEnd) {
        base = size_;
    }
    // A position past size_ is kept, and Read there returns 0.
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}

// --- TFileStream ----------------------------------------------------------------------------

namespace {

// Why an existing file cannot be opened as a stream, or "" when it can. A folder opens for reading
// on Linux and then fails every read; a pipe or a device opens too, but has no size and cannot
// seek, and opening a pipe nobody writes to would wait for ever. Checked before opening.
std::string UnopenableReason(const std::string& fileName)
{
    std::error_code error;
    // status follows a symbolic link to the file it names; any error or missing path gives "", so
    // that fopen reports it.
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (error || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) {
        return "";  // fopen tells what is wrong with a missing file
    }
    if (std::filesystem::is_directory(status)) {
        return std::strerror(EISDIR);
    }
    return "Not a regular file";
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName)
{
    // fmCreate skips the check, because "w+b" creates a missing file or empties an existing one.
    if (mode != TFileMode::fmCreate) {
        const std::string reason = UnopenableReason(fileName);
        if (!reason.empty()) {
            throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
        }
    }
    // fmOpenWrite and fmOpenReadWrite both use "r+b": the file must exist and is not emptied.
    const char* how = "rb";
    switch (mode) {
    case TFileMode::fmCreate: how = "w+b"; break;
    case TFileMode::fmOpenRead: how = "rb"; break;
    case TFileMode::fmOpenWrite: how = "r+b"; break;
    case TFileMode::fmOpenReadWrite: how = "r+b"; break;
    }
    file_ = std::fopen(fileName.c_str(), how);
    if (file_ == nullptr) {
        // errno is read right after fopen, before another call can change it.
        const std::string reason = std::strerror(errno);
        if (mode == TFileMode::fmCreate) {
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
        }
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
    }
}

TFileStream::~TFileStream()
{
    if (file_ != nullptr) {
        // fclose's result is not looked at here; Flush is where a failed write is reported.
        std::fclose(file_);
    }
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    if (count <= 0) {
        return 0;
    }
    // fread gives fewer bytes at the end of the file or on an error; ReadBuffer turns that into
    // EReadError.
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), file_));
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) {
        return 0;
    }
    // fwrite only fills the buffer of the FILE, so a full disk may pass unnoticed here and show at
    // Flush.
    return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), file_));
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::soCurrent) {
        whence = SEEK_CUR;
    } else if (origin == TSeekOrigin::soEnd) {
        whence = SEEK_END;
    }
    if (offset == 0 && whence == SEEK_CUR) {
        // Position() only asks ftello and moves nothing.
        return static_cast<int64_t>(ftello(file_));
    }
    if (fseeko(file_, static_cast<off_t>(offset), whence) != 0) {
        // A seek before the start lands on the start, as with the memory streams.
        fseeko(file_, 0, SEEK_SET);
    }
    return static_cast<int64_t>(ftello(file_));
}

int64_t TFileStream::Size()
{
    // Size reads ftello at the end and seeks back to where it was, without going through Seek.
    const off_t position = ftello(file_);
    fseeko(file_, 0, SEEK_END);
    const off_t size = ftello(file_);
    fseeko(file_, position, SEEK_SET);
    return static_cast<int64_t>(size);
}

void TFileStream::Flush()
{
    // A failed fflush raises an error instead of returning a code.
    if (std::fflush(file_) != 0) {
        throw EWriteError("Stream write error");
    }
}
