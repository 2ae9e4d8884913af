/*
 * Builds an AVI inside a QSaveFile. SetFormat writes the whole header list with provisional values
 * and opens the 'movi' list, and each Write appends sample chunks and keeps one index entry per
 * position. Close appends 'idx1', seeks back to fill in the 'movi' size, both headers and the RIFF
 * size, writes the 'RIFF' tag last and commits. Put and PutAt do not throw; they set failed_,
 * which the public calls check before and after writing.
 */
#include "platform/AviWriter.h"

#include "platform/AviError.h"
#include "platform/ReplaceFileContents.h"

#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kList = MakeFourCC('L', 'I', 'S', 'T');
constexpr uint32_t kAvi = MakeFourCC('A', 'V', 'I', ' ');
constexpr uint32_t kHdrl = MakeFourCC('h', 'd', 'r', 'l');
constexpr uint32_t kAvih = MakeFourCC('a', 'v', 'i', 'h');
constexpr uint32_t kStrl = MakeFourCC('s', 't', 'r', 'l');
constexpr uint32_t kStrh = MakeFourCC('s', 't', 'r', 'h');
constexpr uint32_t kStrf = MakeFourCC('s', 't', 'r', 'f');
constexpr uint32_t kMovi = MakeFourCC('m', 'o', 'v', 'i');
constexpr uint32_t kIdx1 = MakeFourCC('i', 'd', 'x', '1');
constexpr uint32_t kUncompressedSample = MakeFourCC('0', '0', 'd', 'b');
constexpr uint32_t kCompressedSample = MakeFourCC('0', '0', 'd', 'c');

constexpr size_t kMainHeaderSize = 56;
constexpr size_t kStreamHeaderSize = 56;
constexpr size_t kIndexEntrySize = 16;
// Every size in a RIFF file is a 32-bit number, the file's own included.
constexpr uint64_t kMaxFileSize = std::numeric_limits<uint32_t>::max();
// A format larger than this is no bitmap header with a colour table.
constexpr size_t kMaxFormatSize = 64 * 1024;

uint32_t Padded(uint32_t size) { return size + (size & 1); }

uint32_t Clamp32(uint64_t value) { return static_cast<uint32_t>(std::min<uint64_t>(value, kMaxFileSize)); }

// Rectangle sides outside the 16-bit range are clamped; negative ones are stored as two's
// complement.
uint16_t Clamp16(int value)
{
    return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(value, -32768, 32767)));
}

} // namespace

TAviWriter::TAviWriter(const std::string& path)
{
    if (IsDeviceOrPipe(path)) {
        throw EAviError(TAviError::aeCreateFile);  // the index and sizes are written by seeking back
    }
    file_ = std::make_unique<QSaveFile>(QString::fromStdString(path));
    // Writing in place would leave a half-written file where the old one was.
    file_->setDirectWriteFallback(false);
    if (!file_->open(QIODevice::WriteOnly)) {
        throw EAviError(TAviError::aeCreateFile);
    }
}

TAviWriter::~TAviWriter() = default;

void TAviWriter::CreateStream(const TAviStreamInfo& info)
{
    // One video stream only; scale and rate must be non-zero because MainHeader divides by both.
    if (hasStream_ || failed_ || info.fccType != streamtypeVIDEO || info.dwScale == 0 || info.dwRate == 0) {
        throw EAviError(TAviError::aeCreateStream);
    }
    info_ = info;
    hasStream_ = true;
}

void TAviWriter::SetFormat(const uint8_t* format, size_t size)
{
    // Checks what MainHeader and SampleChunkId later read: at least 40 bytes with a biSize of at
    // least 40, a positive width, and a non-zero height, which is negative for top-down rows.
    if (!hasStream_ || !format_.empty() || failed_ || format == nullptr || size < kBitmapInfoHeaderSize ||
        size > kMaxFormatSize || GetLE32(format + BitmapInfoHeader::biSize) < kBitmapInfoHeaderSize ||
        static_cast<int32_t>(GetLE32(format + BitmapInfoHeader::biWidth)) <= 0 ||
        GetLE32(format + BitmapInfoHeader::biHeight) == 0) {
        throw EAviError(TAviError::aeSetFormat);
    }
    format_.assign(format, format + size);
    // Headers go out now with a length and largest sample of 0; Close rewrites them with the final
    // values.
    WriteHeaders();
    if (failed_) {
        throw EAviError(TAviError::aeSetFormat);
    }
}

void TAviWriter::Write(uint32_t position, const uint8_t* data, size_t size, uint32_t flags)
{
    // A position below Length would go backwards; the largest 32-bit position would leave no room
    // to count it in Length.
    if (failed_ || format_.empty() || position < Length() || position == std::numeric_limits<uint32_t>::max() ||
        size > kMaxFileSize || (data == nullptr && size > 0)) {
        throw EAviError(TAviError::aeAddFrame);
    }
    // Refuse a sample the 32-bit sizes cannot describe before writing any of it, counting the
    // empty samples before it and the index entries that all of them will need.
    const uint64_t gap = position - Length();
    const uint64_t entries = index_.size() + gap + 1;
    // With 3 samples written and position 5: gap 2 and 6 index entries, so the file grows by two
    // empty 8-byte chunks, this chunk's 8-byte header and padded data, the 8-byte 'idx1' header
    // and 16 bytes per entry.
    const uint64_t projected = end_ + 8 * gap + 8 + Padded(static_cast<uint32_t>(size)) + 8 + kIndexEntrySize * entries;
    if (projected > kMaxFileSize) {
        throw EAviError(TAviError::aeAddFrame);
    }
    for (uint64_t i = 0; i < gap; ++i) {
        WriteChunk(SampleChunkId(), nullptr, 0, 0);
    }
    WriteChunk(SampleChunkId(), data, static_cast<uint32_t>(size), flags);
    if (failed_) {
        throw EAviError(TAviError::aeAddFrame);
    }
    // Feeds the buffer sizes and byte rate that Close writes.
    largestSample_ = std::max(largestSample_, static_cast<uint32_t>(size));
}

void TAviWriter::Close()
{
    if (!file_) {
        return;
    }
    if (failed_ || format_.empty()) {
        // A failed writer or one without a format is not finished; its QSaveFile is discarded
        // uncommitted when the writer is destroyed.
        throw EAviError(TAviError::aeCreateFile);
    }
    const uint64_t indexAt = end_;
    std::vector<uint8_t> index(8 + kIndexEntrySize * index_.size());
    PutLE32(index.data(), kIdx1);
    PutLE32(index.data() + 4, static_cast<uint32_t>(kIndexEntrySize * index_.size()));
    for (size_t i = 0; i < index_.size(); ++i) {
        uint8_t* entry = index.data() + 8 + kIndexEntrySize * i;
        PutLE32(entry, SampleChunkId());
        PutLE32(entry + 4, index_[i].flags);
        PutLE32(entry + 8, index_[i].offset);
        PutLE32(entry + 12, index_[i].size);
    }
    Put(index.data(), index.size());

    uint8_t size[4];
    // The 'movi' list's size runs from its type field to the index: every sample chunk plus 4.
    PutLE32(size, static_cast<uint32_t>(indexAt - (moviAt_ + 4)));
    PutAt(moviAt_, size, 4);
    PatchHeaders();
    // The RIFF size counts all bytes after its own 8-byte header, the index included.
    PutLE32(size, static_cast<uint32_t>(end_ - 8));
    PutAt(4, size, 4);
    // Last of all the file becomes a RIFF file.
    PutLE32(size, kRiff);
    PutAt(0, size, 4);

    // Moving file_ out marks the writer closed whatever commit does; an uncommitted QSaveFile is
    // discarded when this local goes out of scope, leaving the path as it was.
    const std::unique_ptr<QSaveFile> file = std::move(file_);
    if (failed_ || !file->commit()) {
        failed_ = true;
        throw EAviError(TAviError::aeCreateFile);
    }
}

uint32_t TAviWriter::SampleChunkId() const
{
    const uint32_t compression = GetLE32(format_.data() + BitmapInfoHeader::biCompression);
    // Stream 00's samples are '00db' when stored as plain or bit-field pixels and '00dc' for any
    // other compression.
    return compression == BI_RGB || compression == BI_BITFIELDS ? kUncompressedSample : kCompressedSample;
}

std::vector<uint8_t> TAviWriter::MainHeader() const
{
    std::vector<uint8_t> h(kMainHeaderSize, 0);
    const uint64_t scale = info_.dwScale;
    const uint64_t rate = info_.dwRate;
    // Rounded to the nearest microsecond: scale 1 and rate 25 give (1000000 + 12) / 25 = 40000.
    PutLE32(h.data() + 0, Clamp32((scale * 1000000 + rate / 2) / rate));      // microseconds per frame
    // Rounded up: a largest sample of 10000 bytes at rate 25 and scale 1 gives 250000 bytes a
    // second.
    PutLE32(h.data() + 4, Clamp32((largestSample_ * rate + scale - 1) / scale));  // most bytes a second
    PutLE32(h.data() + 12, AVIF_HASINDEX);
    PutLE32(h.data() + 16, Length());
    PutLE32(h.data() + 24, 1);  // streams
    PutLE32(h.data() + 28, std::max(info_.dwSuggestedBufferSize, largestSample_));
    const int32_t height = static_cast<int32_t>(GetLE32(format_.data() + BitmapInfoHeader::biHeight));
    PutLE32(h.data() + 32, GetLE32(format_.data() + BitmapInfoHeader::biWidth));
    PutLE32(h.data() + 36, static_cast<uint32_t>(height < 0 ? -static_cast<int64_t>(height) : height));
    return h;
}

std::vector<uint8_t> TAviWriter::StreamHeader() const
{
    std::vector<uint8_t> h(kStreamHeaderSize, 0);
    PutLE32(h.data() + 0, info_.fccType);
    PutLE32(h.data() + 4, info_.fccHandler);
    PutLE32(h.data() + 8, info_.dwFlags);
    PutLE32(h.data() + 20, info_.dwScale);
    PutLE32(h.data() + 24, info_.dwRate);
    PutLE32(h.data() + 28, info_.dwStart);
    PutLE32(h.data() + 32, Length());
    PutLE32(h.data() + 36, info_.dwSuggestedBufferSize != 0 ? info_.dwSuggestedBufferSize : largestSample_);
    PutLE16(h.data() + 48, Clamp16(info_.rcFrame.Left));
    PutLE16(h.data() + 50, Clamp16(info_.rcFrame.Top));
    PutLE16(h.data() + 52, Clamp16(info_.rcFrame.Right));
    PutLE16(h.data() + 54, Clamp16(info_.rcFrame.Bottom));
    return h;
}

void TAviWriter::WriteHeaders()
{
    const uint32_t formatSize = static_cast<uint32_t>(format_.size());
    // 'strl' holds its type, the 'strh' chunk and the 'strf' chunk padded to even; 'hdrl' holds
    // its type, the 'avih' chunk and the 'strl' list.
    const uint32_t strlSize = 4 + (8 + kStreamHeaderSize) + (8 + Padded(formatSize));
    const uint32_t hdrlSize = 4 + (8 + kMainHeaderSize) + (8 + strlSize);
    std::vector<uint8_t> out;
    auto fourcc = [&out](uint32_t value) {
        uint8_t b[4];
        PutLE32(b, value);
        out.insert(out.end(), b, b + 4);
    };
    auto bytes = [&out](const std::vector<uint8_t>& data) { out.insert(out.end(), data.begin(), data.end()); };

    // The RIFF tag stays zero until Close has written everything else.
    fourcc(0);
    fourcc(0);
    fourcc(kAvi);
    fourcc(kList);
    fourcc(hdrlSize);
    fourcc(kHdrl);
    fourcc(kAvih);
    fourcc(kMainHeaderSize);
    // Where the two headers start, so that PatchHeaders can overwrite them in place.
    mainHeaderAt_ = out.size();
    bytes(MainHeader());
    fourcc(kList);
    fourcc(strlSize);
    fourcc(kStrl);
    fourcc(kStrh);
    fourcc(kStreamHeaderSize);
    streamHeaderAt_ = out.size();
    bytes(StreamHeader());
    fourcc(kStrf);
    fourcc(formatSize);
    bytes(format_);
    if (formatSize & 1) {
        out.push_back(0);
    }
    fourcc(kList);
    moviAt_ = out.size();
    fourcc(0);
    fourcc(kMovi);
    Put(out.data(), out.size());
}

void TAviWriter::PatchHeaders()
{
    // Rebuilt from the final length and largest sample; both have fixed sizes, so they fit exactly
    // over the first versions.
    const std::vector<uint8_t> mainHeader = MainHeader();
    const std::vector<uint8_t> streamHeader = StreamHeader();
    PutAt(mainHeaderAt_, mainHeader.data(), mainHeader.size());
    PutAt(streamHeaderAt_, streamHeader.data(), streamHeader.size());
}

void TAviWriter::WriteChunk(uint32_t id, const uint8_t* data, uint32_t size, uint32_t flags)
{
    const uint64_t at = end_;
    uint8_t header[8];
    PutLE32(header, id);
    PutLE32(header + 4, size);
    Put(header, 8);
    if (size > 0) {
        Put(data, size);
    }
    if (size & 1) {
        const uint8_t pad = 0;
        Put(&pad, 1);
    }
    // Every chunk, an empty one too, gets an entry, so Length is also the next position; the
    // offset is counted from the 'movi' type field.
    index_.push_back(IndexEntry{flags, static_cast<uint32_t>(at - (moviAt_ + 4)), size});
}

void TAviWriter::Put(const void* data, size_t size)
{
    // After the first failure nothing more is written, and end_ stops at the bytes that did go
    // out.
    if (failed_ || !file_) {
        failed_ = true;
        return;
    }
    if (file_->write(static_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
        failed_ = true;
        return;
    }
    end_ += size;
}

void TAviWriter::PutAt(uint64_t offset, const void* data, size_t size)
{
    // Returns to end_ afterwards so the next Put appends; a failed seek or write marks the writer
    // failed.
    if (failed_ || !file_ || !file_->seek(static_cast<qint64>(offset)) ||
        file_->write(static_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size) ||
        !file_->seek(static_cast<qint64>(end_))) {
        failed_ = true;
    }
}
